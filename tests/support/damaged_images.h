#pragma once

// Image files cut inside their data, built at test time from whole ones.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QtDebug>

#include <tiffio.h>

#include <vector>

namespace tramidoc::test {

// A file cut inside the data of page `page` (0: the reader cannot tell which page).
struct DamagedImage {
    QString label;
    QByteArray data;
    int page = 1;
    QByteArray whole; // the file before the cut
};

// Random dots on white: no coder squeezes the page into a few bytes.
inline QImage busyPage(int width, int height, QImage::Format format, quint32 seed = 7)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (random.bounded(4) == 0) {
                page.setPixel(x, y, random.generate() | 0xFF000000U);
            }
        }
    }
    return page.convertToFormat(format, Qt::ThresholdDither);
}

inline QByteArray jpegOf(const QImage& image, bool progressive)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(90);
    if (!writer.write(image)) {
        qWarning() << "jpeg" << writer.errorString();
    }
    return data;
}

// Where a JPEG's first scan's coded data starts: past the start-of-scan header.
inline qsizetype jpegScanStart(const QByteArray& jpeg)
{
    const qsizetype marker = jpeg.indexOf(QByteArrayLiteral("\xFF\xDA"));
    const auto high = static_cast<quint8>(jpeg.at(marker + 2));
    const auto low = static_cast<quint8>(jpeg.at(marker + 3));
    return marker + 2 + (high << 8 | low);
}

// A GIF of `frames` busy frames of its own, written by ImageMagick in `folder`.
inline QByteArray gifOf(const QString& folder, int frames, int width, int height)
{
    QStringList args;
    for (int i = 0; i < frames; ++i) {
        const QString frame = folder + QStringLiteral("/frame%1.png").arg(i);
        busyPage(width, height, QImage::Format_RGB32, static_cast<quint32>(i + 1)).save(frame);
        args << frame;
    }
    const QString gif = folder + QStringLiteral("/frames.gif");
    args << QStringLiteral("-colors") << QStringLiteral("16") << gif;
    QProcess convert;
    convert.start(QStringLiteral("convert"), args);
    if (!convert.waitForFinished(120000) || convert.exitCode() != 0) {
        qWarning() << "convert" << convert.readAllStandardError();
        return {};
    }
    QFile file(gif);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 1-bit or 8-bit gray TIFF page, one strip, as libtiff encodes it with `compression`.
struct TiffPage {
    QImage image; // Format_Mono (min-is-white) or Format_Grayscale8
    uint16_t compression = COMPRESSION_NONE;
    QByteArray strip; // raw strip as stored; empty: encoded from `image`
};

// Writes the pages to `path`; each strip given is written as it is, the others encoded.
inline bool writeTiffPages(const QString& path, const std::vector<TiffPage>& pages)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (t == nullptr) {
        return false;
    }
    bool ok = true;
    for (const TiffPage& p : pages) {
        const bool mono = p.image.format() == QImage::Format_Mono;
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.image.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.image.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, mono ? 1 : 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
        if (p.compression == COMPRESSION_JPEG) {
            // Tables in the strip itself: a strip copied as it is then decodes on its own.
            TIFFSetField(t, TIFFTAG_JPEGTABLESMODE, 0);
        }
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                     mono ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(p.image.height()));
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (!p.strip.isNull()) {
            QByteArray strip = p.strip;
            ok = ok && TIFFWriteRawStrip(t, 0, strip.data(), strip.size()) == strip.size();
        } else {
            const qsizetype row = mono ? (p.image.width() + 7) / 8 : p.image.width();
            QByteArray rows;
            const QImage& image = p.image;
            for (int y = 0; y < image.height(); ++y) {
                rows.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
            }
            ok = ok && TIFFWriteEncodedStrip(t, 0, rows.data(), rows.size()) >= 0;
        }
        ok = ok && TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    return ok;
}

// The stored strip of `page` encoded with `compression`.
inline QByteArray encodedStrip(const QString& folder, const QImage& page, uint16_t compression)
{
    const QString path = folder + QStringLiteral("/strip.tif");
    if (!writeTiffPages(path, {TiffPage{page, compression, {}}})) {
        return {};
    }
    // Without chopping: libtiff would hand a single uncompressed strip back a few rows at a time.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "rc");
    if (t == nullptr) {
        return {};
    }
    QByteArray strip(static_cast<qsizetype>(TIFFRawStripSize(t, 0)), '\0');
    TIFFReadRawStrip(t, 0, strip.data(), strip.size());
    TIFFClose(t);
    return strip;
}

// A TIFF whose last page has `compression` and its strip cut at `fraction`; `before` whole pages
// come first.
inline DamagedImage tiffCutInStrip(const QString& folder, QImage::Format format,
                                   uint16_t compression, double fraction, int before = 0)
{
    const QImage page = busyPage(400, 300, format);
    const QByteArray strip = encodedStrip(folder, page, compression);
    std::vector<TiffPage> pages(static_cast<std::size_t>(before), TiffPage{page, compression, {}});
    const QString path = folder + QStringLiteral("/cut.tif");
    DamagedImage result;
    result.page = before + 1;
    pages.push_back({page, compression, strip});
    if (writeTiffPages(path, pages)) {
        result.whole = fileBytes(path);
    }
    pages.back().strip = strip.left(static_cast<qsizetype>(strip.size() * fraction));
    if (writeTiffPages(path, pages)) {
        result.data = fileBytes(path);
    }
    return result;
}

// Files of every format the program reads, each cut at several points inside a page's data.
inline std::vector<DamagedImage> damagedImages(const QString& folder)
{
    std::vector<DamagedImage> cases;
    const QImage color = busyPage(400, 300, QImage::Format_RGB32);
    for (const bool progressive : {false, true}) {
        const QByteArray jpeg = jpegOf(color, progressive);
        const qsizetype start = jpegScanStart(jpeg);
        for (const double fraction : {0.02, 0.5, 0.98}) {
            cases.push_back(
                {QStringLiteral("%1jpeg cut at %2 of its data")
                     .arg(progressive ? QStringLiteral("progressive ") : QString())
                     .arg(fraction),
                 jpeg.left(start + static_cast<qsizetype>((jpeg.size() - start) * fraction)), 1,
                 jpeg});
        }
    }
    const QByteArray gif = gifOf(folder, 1, 300, 200);
    for (const double fraction : {0.2, 0.5, 0.9}) {
        cases.push_back({QStringLiteral("gif cut at %1").arg(fraction),
                         gif.left(static_cast<qsizetype>(gif.size() * fraction)), 1, gif});
    }
    // The trailer and the frame's block terminator gone: only the end marker of its data.
    cases.push_back({QStringLiteral("gif without its last block's end"), gif.chopped(2), 1, gif});
    const QByteArray frames = gifOf(folder, 3, 300, 200);
    cases.push_back({QStringLiteral("gif of 3 frames cut in the second"),
                     frames.left(frames.size() / 2), 2, frames});

    {
        // A scanned page in a PDF: the image's stream is most of the file. Cut, the file loses
        // its cross-reference table, so Poppler refuses it whole.
        const QString path = folder + QStringLiteral("/scan.pdf");
        {
            QPdfWriter pdf(path);
            pdf.setResolution(100);
            QPainter painter(&pdf);
            painter.drawImage(QPoint(0, 0), busyPage(600, 800, QImage::Format_Grayscale8));
        }
        const QByteArray whole = fileBytes(path);
        for (const double fraction : {0.3, 0.6, 0.9}) {
            cases.push_back({QStringLiteral("pdf cut at %1").arg(fraction),
                             whole.left(static_cast<qsizetype>(whole.size() * fraction)), 0,
                             whole});
        }
    }

    {
        // Three Group 4 pages as the store writes a document: each strip, then its directory.
        const QString path = folder + QStringLiteral("/document.tif");
        const TiffPage page{busyPage(400, 300, QImage::Format_Mono), COMPRESSION_CCITTFAX4, {}};
        if (writeTiffPages(path, {page, page, page})) {
            const QByteArray whole = fileBytes(path);
            for (const double fraction : {0.4, 0.7, 0.99}) {
                cases.push_back({QStringLiteral("document of 3 pages cut at %1").arg(fraction),
                                 whole.left(static_cast<qsizetype>(whole.size() * fraction)), 0,
                                 whole});
            }
        }
    }

    struct Strip {
        const char* name;
        QImage::Format format;
        uint16_t compression;
    };
    for (const Strip& s :
         {Strip{"group 4", QImage::Format_Mono, COMPRESSION_CCITTFAX4},
          Strip{"group 3", QImage::Format_Mono, COMPRESSION_CCITTFAX3},
          Strip{"uncompressed 1-bit", QImage::Format_Mono, COMPRESSION_NONE},
          Strip{"uncompressed gray", QImage::Format_Grayscale8, COMPRESSION_NONE},
          Strip{"lzw gray", QImage::Format_Grayscale8, COMPRESSION_LZW},
          Strip{"deflate gray", QImage::Format_Grayscale8, COMPRESSION_ADOBE_DEFLATE},
          Strip{"packbits gray", QImage::Format_Grayscale8, COMPRESSION_PACKBITS},
          Strip{"jpeg gray", QImage::Format_Grayscale8, COMPRESSION_JPEG}}) {
        for (const double fraction : {0.1, 0.5, 0.95}) {
            DamagedImage cut = tiffCutInStrip(folder, s.format, s.compression, fraction);
            cut.label =
                QStringLiteral("%1 strip cut at %2").arg(QLatin1String(s.name)).arg(fraction);
            cases.push_back(cut);
        }
        DamagedImage second = tiffCutInStrip(folder, s.format, s.compression, 0.5, 1);
        second.label = QStringLiteral("%1 second page cut").arg(QLatin1String(s.name));
        cases.push_back(second);
    }
    return cases;
}

// What the message says of a cut file.
inline QString damagedMessage(const QString& file, int page)
{
    const QString text = QStringLiteral("No se pudo leer la imagen \"") + file +
                         QStringLiteral("\": el archivo está dañado o incompleto");
    return page > 0 ? text + QStringLiteral(" (página %1)").arg(page) : text;
}

} // namespace tramidoc::test
