/*
 * Turns the bytes a SANE backend delivered for one page into a QImage, and works out beforehand
 * how much memory such a page takes. Both jobs choose the pixel format through the same function,
 * so the estimate and the raster follow the same rules. The conversion first checks the described
 * width, line length, format and the amount received, then allocates, and only then copies line by
 * line. A page arrives either as one frame or as three colour planes, which are interleaved here.
 */
#include "capture/scanner_frame.h"

#include "common/error.h"
#include "raster/image_limits.h"

#include <algorithm>
#include <cstring>

namespace tramidoc {

namespace {

bool isPlane(SANE_Frame format)
{
    return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// The raster's shape for frames described by `p`; Format_Invalid for one this program does not
// take.
QImage::Format rasterFormat(const SANE_Parameters& p, bool threePasses)
{
    // In three passes `p.format` names a single plane, so the flag decides and the format is not
    // looked at. Colour of 1 bit per sample matches no case below and ends as Format_Invalid.
    const bool gray = !threePasses && p.format == SANE_FRAME_GRAY;
    const bool color = threePasses || p.format == SANE_FRAME_RGB;
    if (gray && p.depth == 1) {
        return QImage::Format_Mono;
    }
    if (gray && (p.depth == 8 || p.depth == 16)) {
        return QImage::Format_Grayscale8;
    }
    if (color && (p.depth == 8 || p.depth == 16)) {
        return QImage::Format_RGB888;
    }
    return QImage::Format_Invalid;
}

// A QImage's line of `width` pixels in `format`, padded to 32 bits.
qint64 rasterLineBytes(QImage::Format format, qint64 width)
{
    // A mono line of 1654 pixels gives (1654 + 31) / 32 * 4 = 208 bytes; in RGB888 its 39696 bits
    // give 4964.
    const qint64 bits = format == QImage::Format_Mono     ? width
                        : format == QImage::Format_RGB888 ? 24 * width
                                                          : 8 * width;
    return (bits + 31) / 32 * 4;
}

} // namespace

qint64 pageBytes(const SANE_Parameters& p, qint64 lines)
{
    const bool threePasses = isPlane(p.format);
    // Negative values count as zero, so that an odd description cannot lower the sum; an
    // unsupported format counts its frames alone.
    const qint64 width = std::max<qint64>(p.pixels_per_line, 0);
    const qint64 frames = (threePasses ? 3 : 1) * std::max<qint64>(p.bytes_per_line, 0);
    const QImage::Format format = rasterFormat(p, threePasses);
    const qint64 raster = format == QImage::Format_Invalid ? 0 : rasterLineBytes(format, width);
    return (frames + raster) * std::max<qint64>(lines, 0);
}

QImage rasterFromFrames(const SANE_Parameters& p, const QByteArray& data,
                        const std::vector<QByteArray>& planes)
{
    const qint64 width = p.pixels_per_line;
    const qint64 lineBytes = p.bytes_per_line;
    // Must come before the divisions by `lineBytes` below.
    if (width <= 0 || lineBytes <= 0) {
        throw Error(QStringLiteral("el escáner no informó el tamaño de la imagen"));
    }
    const bool threePasses = !planes.empty();
    if (threePasses && planes.size() != 3) {
        throw Error(QStringLiteral("el escáner entregó una imagen en color incompleta"));
    }
    const int depth = p.depth;
    const bool color = !threePasses && p.format == SANE_FRAME_RGB;
    const QImage::Format format = rasterFormat(p, threePasses);
    if (format == QImage::Format_Invalid) {
        throw Error(QStringLiteral("formato de imagen del escáner no soportado"));
    }
    // What one line needs: a line said to be shorter would make every row read the next one.
    const qint64 neededBytes = (width * (color ? 3 : 1) * depth + 7) / 8;
    if (lineBytes < neededBytes) {
        throw Error(QStringLiteral("el escáner informó líneas más cortas que sus puntos"));
    }
    // Whole lines only: 1050 bytes at 100 a line are 10 lines, and the rest is dropped.
    qint64 linesReceived = data.size() / lineBytes;
    if (threePasses) {
        // The shortest plane sets the height, since each row reads all three.
        linesReceived = std::min({planes[0].size() / lineBytes, planes[1].size() / lineBytes,
                                  planes[2].size() / lineBytes});
    }
    // A line count of zero or less means the height was not known beforehand; the data received
    // then decides it.
    const qint64 height = p.lines > 0 ? std::min<qint64>(p.lines, linesReceived) : linesReceived;
    if (height <= 0) {
        throw Error(QStringLiteral("el escáner no entregó datos"));
    }
    if (width > kMaxPagePixels || width * height > kMaxPagePixels) {
        throw Error(QStringLiteral("imagen demasiado grande"));
    }
    QImage img(static_cast<int>(width), static_cast<int>(height), format);
    if (img.isNull()) {
        throw Error(QStringLiteral("imagen demasiado grande"));
    }
    if (format == QImage::Format_Mono) {
        // SANE's bilevel: 1 is black, as in a min-is-white TIFF.
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    // 0 for 1-bit pages, which therefore take the plain copy at the end of the loop.
    const int sampleBytes = depth / 8;
    for (qint64 y = 0; y < height; ++y) {
        uchar* destination = img.scanLine(static_cast<int>(y));
        if (threePasses) {
            for (qint64 x = 0; x < width; ++x) {
                for (std::size_t c = 0; c < 3; ++c) {
                    const char* sample = planes[c].constData() + y * lineBytes + x * sampleBytes;
                    quint16 value = static_cast<uchar>(*sample);
                    if (sampleBytes == 2) {
                        std::memcpy(&value, sample, 2); // host order, as SANE sends it
                        value = static_cast<quint16>(value >> 8);
                    }
                    // Interleaves the planes: the green sample (c = 1) of pixel 2 lands at byte 7
                    // of the line.
                    destination[3 * x + static_cast<qint64>(c)] = static_cast<uchar>(value);
                }
            }
            continue;
        }
        const char* source = data.constData() + y * lineBytes;
        if (sampleBytes == 2) {
            const qint64 samples = width * (color ? 3 : 1);
            for (qint64 i = 0; i < samples; ++i) {
                quint16 value = 0;
                std::memcpy(&value, source + 2 * i, 2); // host order, as SANE sends it
                destination[i] = static_cast<uchar>(value >> 8);
            }
        } else {
            // Copies what the pixels need and not `lineBytes`: the backend may pad its lines
            // beyond the length of the raster's own.
            std::memcpy(destination, source, static_cast<std::size_t>(neededBytes));
        }
    }
    return img;
}

} // namespace tramidoc
