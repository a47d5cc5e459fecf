#pragma once

#include "images/document_pages.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

namespace tramidoc::test {

// Runs ImageMagick's convert; false (with its error in the test log) when it fails.
inline bool convert(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("convert"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << "convert" << args << p.readAllStandardError();
        return false;
    }
    return true;
}

// A page with a black block at the top left and white paper elsewhere.
inline TPaginaImagen paginaConBloque(QImage::Format formato, int dpiX, int dpiY)
{
    QImage gris(96, 64, QImage::Format_Grayscale8);
    gris.fill(255);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            gris.setPixel(x, y, 0);
        }
    }
    TPaginaImagen pagina;
    pagina.Img =
        formato == QImage::Format_Mono
            ? normalizar_raster(gris.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither))
            : gris.convertToFormat(formato);
    pagina.Params.DpiX = dpiX;
    pagina.Params.DpiY = dpiY;
    return pagina;
}

} // namespace tramidoc::test
