#pragma once

#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

namespace tramidoc::test {

// Writes an A4 PDF of `pages` pages at `path`, each with a black block at its top left corner
// and its number written lower down; gives `path`.
inline QString writePdfOfPages(const QString& path, int pages)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(300);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) {
            pdf.newPage();
        }
        painter.fillRect(QRect(0, 0, 600, 400), Qt::black);
        painter.drawText(QPoint(100, 1000), QStringLiteral("Factura %1").arg(i + 1));
    }
    painter.end();
    return path;
}

} // namespace tramidoc::test
