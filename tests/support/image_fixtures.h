#pragma once

#include "raster/document_pages.h"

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
inline TPaginaImagen pageWithBlock(QImage::Format format, int dpiX, int dpiY)
{
    QImage gray(96, 64, QImage::Format_Grayscale8);
    gray.fill(255);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            gray.setPixel(x, y, 0);
        }
    }
    TPaginaImagen page;
    page.setImage(format == QImage::Format_Mono ? normalizeRaster(gray.convertToFormat(
                                                      QImage::Format_Mono, Qt::ThresholdDither))
                                                : gray.convertToFormat(format));
    page.Params.DpiX = dpiX;
    page.Params.DpiY = dpiY;
    return page;
}

// A TIFF page written as it is stored, without encoding: hostile headers over a few bytes.
struct RawPage {
    uint32_t width = 8;
    uint32_t height = 8;
    uint16_t bits = 1;
    uint16_t compression = COMPRESSION_NONE;
    double dpi = 200;
    QByteArray strip; // empty: a white uncompressed page of the right size
};

// Writes `pages` as a multi-page TIFF at `path` with libtiff; false when libtiff refuses.
inline bool writeRawTiff(const QString& path, const std::vector<RawPage>& pages)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (t == nullptr) {
        return false;
    }
    bool ok = true;
    for (const RawPage& p : pages) {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     p.bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, p.dpi);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, p.dpi);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        QByteArray strip = p.strip;
        if (strip.isEmpty()) {
            const qsizetype row = (qsizetype{p.width} * p.bits + 7) / 8;
            strip = QByteArray(row * p.height, p.bits == 1 ? '\0' : '\xff');
        }
        ok = ok && TIFFWriteRawStrip(t, 0, strip.data(), strip.size()) == strip.size() &&
             TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return ok;
}

} // namespace tramidoc::test
