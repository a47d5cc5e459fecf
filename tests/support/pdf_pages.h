#pragma once

#include <QBuffer>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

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

// Writes a one-page A4 invoice at `path` as a customs document looks: a title, lines of body
// text, a ruled table of amounts; the words and numbers drawn from `seed`. Gives `path`.
inline QString writeInvoicePdf(const QString& path, int seed = 7)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(200);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    QRandomGenerator rng(static_cast<quint32>(seed));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QPoint(140, 220), QStringLiteral("FACTURA COMERCIAL N 0001-00012345"));
    QFont body(QStringLiteral("DejaVu Serif"));
    body.setPixelSize(28); // about 10 points at 200 dpi
    p.setFont(body);
    const QStringList words =
        QStringLiteral("mercaderia despacho importe aduana origen transporte cantidad unitario "
                       "total peso neto bruto bultos embarque puerto destino factura proforma")
            .split(u' ');
    for (int line = 0; line < 30; ++line) {
        QString text;
        while (text.size() < 78) {
            text += words[static_cast<int>(rng.bounded(words.size()))] + QLatin1Char(' ');
            text += QString::number(rng.bounded(10000)) + QLatin1Char(' ');
        }
        p.drawText(QPoint(140, 330 + line * 42), text);
    }
    p.setPen(QPen(Qt::black, 2));
    for (int row = 0; row <= 8; ++row) {
        p.drawLine(140, 1700 + row * 50, 1510, 1700 + row * 50);
    }
    for (int column = 0; column <= 4; ++column) {
        p.drawLine(140 + column * 342, 1700, 140 + column * 342, 2100);
    }
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 4; ++column) {
            p.drawText(QPoint(160 + column * 342, 1736 + row * 50),
                       QString::number(rng.bounded(100000)) + QStringLiteral(",00"));
        }
    }
    p.end();
    return path;
}

// A line of a digital PDF's text: its words, and how it is drawn.
struct PdfTextLine {
    QString text; // empty: a gap that parts two blocks
    QColor color = Qt::black;
    int pixelSize = 28; // about 10 points at 200 dpi
};

// A digital A4 PDF (its text kept as text, which Poppler reads back as the page's text layer),
// one list of lines a page, written top down at 200 dpi.
inline QByteArray textPdf(const QList<QList<PdfTextLine>>& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(200);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0) {
            pdf.newPage();
        }
        int y = 200;
        for (const PdfTextLine& line : pages.at(p)) {
            if (line.text.isEmpty()) {
                y += 120;
                continue;
            }
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(line.pixelSize);
            painter.setFont(font);
            painter.setPen(line.color);
            y += line.pixelSize * 3 / 2;
            painter.drawText(QPoint(160, y), line.text);
        }
    }
    painter.end();
    return bytes;
}

} // namespace tramidoc::test
