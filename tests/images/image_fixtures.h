#pragma once

#include "images/document_pages.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <tiffio.h>

#include <vector>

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

// A TIFF page written as it is stored, without encoding: hostile headers over a few bytes.
struct PaginaCruda {
    uint32_t ancho = 8;
    uint32_t alto = 8;
    uint16_t bits = 1;
    uint16_t compresion = COMPRESSION_NONE;
    double dpi = 200;
    QByteArray tira; // empty: a white uncompressed page of the right size
};

// Writes `paginas` as a multi-page TIFF at `ruta` with libtiff; false when libtiff refuses.
inline bool escribirTiffCrudo(const QString& ruta, const std::vector<PaginaCruda>& paginas)
{
    TIFF* t = TIFFOpen(QFile::encodeName(ruta).constData(), "w");
    if (t == nullptr) {
        return false;
    }
    bool ok = true;
    for (const PaginaCruda& p : paginas) {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.ancho);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.alto);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compresion);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     p.bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.alto);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, p.dpi);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, p.dpi);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        QByteArray tira = p.tira;
        if (tira.isEmpty()) {
            const qsizetype fila = (qsizetype{p.ancho} * p.bits + 7) / 8;
            tira = QByteArray(fila * p.alto, p.bits == 1 ? '\0' : '\xff');
        }
        ok = ok && TIFFWriteRawStrip(t, 0, tira.data(), tira.size()) == tira.size() &&
             TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return ok;
}

} // namespace tramidoc::test
