/*
 * Reads a BMP from the device's current position. The header is peeked first, so that the pixel
 * budget, the depth and the file's length are checked before any pixels are decoded. Run-length
 * images are then decoded here, with white where the stream gives no pixel; the other forms go to
 * Qt's reader, which needs the device still at the start of the image. Offsets in the header count
 * from that start, not from the start of the device.
 */
#include "raster/bmp_reader.h"

#include "common/error.h"
#include "raster/reader_errors.h"

#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tramidoc {

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr quint32 kOs2HeaderSize = 12;
constexpr quint32 kWindowsHeaderSize = 40;
constexpr quint32 kUncompressed = 0;
constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;
constexpr quint32 kMasks = 3;      // BI_BITFIELDS
constexpr quint32 kAlphaMasks = 6; // BI_ALPHABITFIELDS
constexpr int kMaxColors = 256;

struct BmpHeader {
    qint64 dataStart = 0;
    // Also tells the kind of header: 12 bytes is the OS/2 form, 40 or more the Windows one.
    qint64 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: the rows go from the top down
    int bits = 0;
    quint32 compression = kUncompressed;
    // Dots per metre, as QImage holds them; the OS/2 header has none and leaves 0.
    qint32 metricX = 0;
    qint32 metricY = 0;
    qint64 colors = 0; // palette entries
    // Blue, green, red and an unused byte; OS/2 palettes leave out the last.
    qint64 colorBytes = 4;

    // Where the pixels start, as Qt's reader finds them: the header's offset, unless it points
    // inside the header or the palette.
    [[nodiscard]] qint64 pixelStart() const
    {
        qint64 masks = 0;
        // Only a 40-byte header has its masks after it; the longer ones hold them inside, where
        // infoSize already counts them.
        if (infoSize == kWindowsHeaderSize) {
            masks = compression == kMasks ? 12 : compression == kAlphaMasks ? 16 : 0;
        }
        // For 8 bits with a full palette this is at least 14 + 40 + 256 * 4 = 1078, even if the
        // header states less.
        return std::max(dataStart, kFileHeaderSize + infoSize + masks + colors * colorBytes);
    }
};

Error damaged(const QString& name, const QString& detail)
{
    return Error(QStringLiteral("No se pudo leer la imagen \"") + name +
                 QStringLiteral("\": el archivo está dañado o incompleto (") + detail +
                 QLatin1Char(')'));
}

Error truncated(const QString& name)
{
    return damaged(name, QStringLiteral("termina antes del final de la imagen"));
}

// Nothing when the header is not one this program knows; Qt's reader then says why.
std::optional<BmpHeader> readHeader(const QByteArray& b)
{
    // These read without a bounds check, so each use has to follow a test of the size of b.
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    auto i16 = [&](int at) { return qFromLittleEndian<qint16>(b.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    auto i32 = [&](int at) { return qFromLittleEndian<qint32>(b.constData() + at); };
    if (b.size() < kFileHeaderSize + 4 || !b.startsWith("BM")) {
        return std::nullopt;
    }
    BmpHeader c;
    c.dataStart = u32(10);
    c.infoSize = u32(14);
    if (c.infoSize == kOs2HeaderSize && b.size() >= 26) {
        c.width = i16(18);
        c.height = i16(20);
        c.bits = u16(24);
        c.colorBytes = 3;
    } else if (c.infoSize >= kWindowsHeaderSize && b.size() >= 54) {
        c.width = i32(18);
        c.height = i32(22);
        c.bits = u16(28);
        c.compression = u32(30);
        c.metricX = i32(38);
        c.metricY = i32(42);
        c.colors = u32(46);
    } else {
        return std::nullopt;
    }
    // Zero stands for a full palette: 16 entries for 4 bits, 256 for 8.
    if (c.bits <= 8 && c.colors == 0) {
        c.colors = qint64{1} << c.bits;
    }
    if (c.bits > 8) {
        c.colors = 0; // any palette of a true-colour file is skipped by the pixel offset
    }
    return c;
}

// Run-length data, bottom row first. Runs past the right edge are clipped; pixels that no run
// reaches (a jump, an early end of line or of bitmap) or that name no palette entry stay unset.
QImage decodeRle(const QByteArray& data, const BmpHeader& c, const QList<QRgb>& palette,
                 const QString& name)
{
    const bool rle4 = c.compression == kRle4;
    QImage img(static_cast<int>(c.width), static_cast<int>(c.height), QImage::Format_Indexed8);
    if (img.isNull()) {
        throw damaged(name, QStringLiteral("imagen demasiado grande"));
    }
    img.fill(0);
    img.setColorTable(palette);
    // A separate flag for each pixel, since index 0 is a real colour and cannot mark one that was
    // not given.
    std::vector<bool> given(static_cast<std::size_t>(c.width * c.height), false);
    qsizetype i = 0;
    auto readByte = [&]() -> int {
        if (i >= data.size()) {
            throw truncated(name);
        }
        return static_cast<uchar>(data[i++]);
    };
    qint64 x = 0;
    qint64 y = 0;
    auto put = [&](int index) {
        if (x < c.width && y < c.height && index < palette.size()) {
            img.scanLine(static_cast<int>(c.height - 1 - y))[x] = static_cast<uchar>(index);
            given[static_cast<std::size_t>(y * c.width + x)] = true;
        }
        // Moves on even when nothing was stored, so that a run past the edge does not wrap into
        // the next row.
        ++x;
    };
    bool end = false;
    while (!end && y < c.height) {
        const int n = readByte();
        const int v = readByte();
        if (n > 0) {
            // A run of n pixels. In RLE4 the two halves of the byte take turns: 5 and 0x3A give 3,
            // A, 3, A, 3.
            for (int k = 0; k < n; ++k) {
                put(rle4 ? (k % 2 == 0 ? v >> 4 : v & 0x0F) : v);
            }
        } else if (v == 0) {
            x = 0;
            ++y;
        } else if (v == 1) {
            end = true;
        } else if (v == 2) {
            const int dx = readByte();
            const int dy = readByte();
            // Held at the width, where put() stores nothing until the next end of line. A jump
            // past the top row ends the loop.
            x = std::min(x + dx, c.width);
            y += dy;
        } else {
            int pair = 0;
            // Here v, from 3 up, counts pixels given one by one; in RLE4 each byte read holds two,
            // the high half first.
            for (int k = 0; k < v; ++k) {
                if (!rle4) {
                    put(readByte());
                } else if (k % 2 == 0) {
                    pair = readByte();
                    put(pair >> 4);
                } else {
                    put(pair & 0x0F);
                }
            }
            // Five RLE4 pixels take 3 bytes and so one of padding; six also take 3, and eight take
            // 4 with none. If the data ends before the padding, the next readByte reports it.
            const int bytes = rle4 ? (v + 1) / 2 : v;
            if (bytes % 2 == 1 && i < data.size()) {
                ++i; // runs are padded to 16 bits
            }
        }
    }

    qsizetype missing = std::count(given.begin(), given.end(), false);
    if (missing == 0) {
        return img;
    }
    // Paper white where the file gives nothing.
    const QRgb kWhite = qRgb(255, 255, 255);
    QList<QRgb> table = palette;
    // White takes an entry the palette already has, or a new one if there is room. Decoded pixels
    // keep their indices either way, since the new entry goes at the end.
    qsizetype white = table.indexOf(kWhite);
    if (white < 0 && table.size() < kMaxColors) {
        table.append(kWhite);
        white = table.size() - 1;
        img.setColorTable(table);
    }
    if (white < 0) {
        // A palette of 256 colours without white has no room for it, so the image leaves indexed
        // form; setPixel below then takes a colour and not an index.
        img = img.convertToFormat(QImage::Format_RGB888);
    }
    // The same flip as in put(): flags run from the bottom row, scan lines from the top. The count
    // of missing pixels ends the search early.
    for (qint64 row = 0; row < c.height && missing > 0; ++row) {
        for (qint64 column = 0; column < c.width; ++column) {
            if (given[static_cast<std::size_t>(row * c.width + column)]) {
                continue;
            }
            const int xi = static_cast<int>(column);
            const int yi = static_cast<int>(c.height - 1 - row);
            if (white >= 0) {
                img.scanLine(yi)[xi] = static_cast<uchar>(white);
            } else {
                img.setPixel(xi, yi, kWhite);
            }
            --missing;
        }
    }
    return img;
}

QImage readRle(QIODevice& device, qint64 source, const BmpHeader& c, const QString& name)
{
    // RLE4 goes with 4 bits and RLE8 with 8. A negative height, rows from the top down, is refused
    // for compressed data. The limit on colours also bounds the palette read below.
    if (c.bits != (c.compression == kRle4 ? 4 : 8) || c.width <= 0 || c.height <= 0 ||
        c.colors > kMaxColors) {
        throw damaged(name, QStringLiteral("compresión RLE no válida"));
    }
    if (!device.seek(source + kFileHeaderSize + c.infoSize)) {
        throw truncated(name);
    }
    const QByteArray paletteBytes = device.read(c.colors * c.colorBytes);
    if (paletteBytes.size() != c.colors * c.colorBytes) {
        throw truncated(name);
    }
    QList<QRgb> palette;
    for (qint64 k = 0; k < c.colors; ++k) {
        const auto* p = reinterpret_cast<const uchar*>(paletteBytes.constData() + k * c.colorBytes);
        // The file stores blue first, hence the reversed order.
        palette.append(qRgb(p[2], p[1], p[0]));
    }
    if (!device.seek(source + c.pixelStart())) {
        throw truncated(name);
    }
    // A well-formed stream takes at most two bytes a pixel and two an end of line; past that
    // it only repeats itself, and the rest is not read.
    const qint64 maximum = 2 * c.width * c.height + 2 * c.height + 1024;
    // Fewer bytes than asked for is no error here; decodeRle raises one if it runs out before the
    // image ends.
    const QByteArray data = device.read(maximum);
    QImage img = decodeRle(data, c, palette, name);
    img.setDotsPerMeterX(c.metricX);
    img.setDotsPerMeterY(c.metricY);
    return img;
}

} // namespace

QImage readBmp(QIODevice& device, const QString& name, PixelBudget& budget)
{
    // The image may begin anywhere in the device, so seeks and size checks add or subtract this
    // position.
    const qint64 source = device.pos();
    // peek leaves the position alone, which Qt's reader relies on below.
    const std::optional<BmpHeader> c = readHeader(device.peek(kFileHeaderSize + 40));
    if (c) {
        // Charged from the stated size, before memory is taken for the pixels. Heights may be
        // negative, hence the absolute values.
        budget.charge(std::abs(c->width), std::abs(c->height), name, 1);
        // The depths Qt's reader takes; another is a form it does not read, not damage.
        if (c->bits != 1 && c->bits != 4 && c->bits != 8 && c->bits != 16 && c->bits != 24 &&
            c->bits != 32) {
            throw unsupportedImage(name, 1,
                                   QString::number(c->bits) + QStringLiteral(" bits por punto"));
        }
        if (c->compression == kRle8 || c->compression == kRle4) {
            return readRle(device, source, *c, name);
        }
        if ((c->compression == kUncompressed || c->compression == kMasks ||
             c->compression == kAlphaMasks) &&
            c->colors <= kMaxColors && c->bits > 0 && c->bits <= 32) {
            // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
            // words, so 16 bytes.
            const qint64 rowBytes = (std::abs(c->width) * c->bits + 31) / 32 * 4;
            if (device.size() - source < c->pixelStart() + rowBytes * std::abs(c->height)) {
                throw truncated(name);
            }
        }
    }
    QImageReader reader(&device, "bmp");
    // Keeps Qt to its BMP reader, whatever other format the content might suggest.
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        throw damaged(name, reader.errorString());
    }
    // With a header not understood above, the size is known only once Qt has decoded the image, so
    // the charge comes after.
    if (!c) {
        budget.charge(image.width(), image.height(), name, 1);
    }
    return image;
}

} // namespace tramidoc
