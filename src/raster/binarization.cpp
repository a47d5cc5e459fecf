#include "raster/binarization.h"

#include "raster/document_pages.h"
#include "raster/image_limits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace tramidoc::binarization {

namespace {

QImage blankMono(QSize size)
{
    QImage mono(size, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    return mono;
}

// The window's half side. A window wider than the page sees the whole page: no need for more,
// and the sums never index past it.
int windowRadius(int width, int height, int window)
{
    return std::clamp(window / 2, 1, std::max({width, height, 1}));
}

inline void markInk(uchar* line, int x)
{
    line[x >> 3] = static_cast<uchar>(line[x >> 3] | (0x80U >> (x & 7)));
}

// Sauvola's test for one pixel over a window of n pixels summing S with squares Q:
// p <= m (1 + k (s / R - 1)) with m = S / n and s = sqrt(n Q - S^2) / n, multiplied out so that
// no pixel needs a division or a square root.
inline bool sauvolaInk(int pixel, double n, double S, double Q, double k)
{
    constexpr double kRange = 128.0;
    const double excess = pixel * n - S * (1.0 - k);
    if (excess <= 0) {
        return true;
    }
    const double spread = n * Q - S * S;
    return spread > 0 && excess * excess * kRange * kRange * n * n <= k * k * S * S * spread;
}

} // namespace

QImage toGray(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8) {
        return image;
    }
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        // Qt's own conversion of a mono raster honours its palette.
        return image.convertToFormat(QImage::Format_Grayscale8);
    }
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB888 && format != QImage::Format_RGB32 &&
        format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied) {
        return normalizeRaster(image).convertToFormat(QImage::Format_Grayscale8);
    }
    // Qt's own conversion goes through colour management and takes several times longer than
    // rendering a page; the classic luminance weights serve documents well.
    QImage gray(image.size(), QImage::Format_Grayscale8);
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        uchar* out = gray.scanLine(y);
        if (format == QImage::Format_RGB888) {
            const uchar* p = image.constScanLine(y);
            for (int x = 0; x < width; ++x, p += 3) {
                out[x] = static_cast<uchar>((p[0] * 11 + p[1] * 16 + p[2] * 5) / 32);
            }
            continue;
        }
        const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (format == QImage::Format_RGB32) {
            for (int x = 0; x < width; ++x) {
                out[x] = static_cast<uchar>(qGray(p[x]));
            }
            continue;
        }
        const bool premultiplied = format == QImage::Format_ARGB32_Premultiplied;
        for (int x = 0; x < width; ++x) {
            const QRgb c = p[x];
            const int alpha = qAlpha(c);
            int value = qGray(c);
            // Transparent parts lie on white paper.
            if (!premultiplied) {
                value = value * alpha / 255;
            }
            out[x] = static_cast<uchar>(std::min(255, value + 255 - alpha));
        }
    }
    return gray;
}

int otsuThreshold(const QImage& gray)
{
    std::array<quint64, 256> histogram{};
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            ++histogram[line[x]];
        }
    }
    const double total = static_cast<double>(gray.width()) * gray.height();
    double totalSum = 0;
    for (int i = 0; i < 256; ++i) {
        totalSum += i * static_cast<double>(histogram[static_cast<std::size_t>(i)]);
    }
    double backgroundWeight = 0;
    double backgroundSum = 0;
    double best = -1;
    int threshold = 127;
    for (int t = 0; t < 256; ++t) {
        backgroundWeight += static_cast<double>(histogram[static_cast<std::size_t>(t)]);
        if (backgroundWeight == 0) {
            continue;
        }
        const double foregroundWeight = total - backgroundWeight;
        if (foregroundWeight == 0) {
            break;
        }
        backgroundSum += t * static_cast<double>(histogram[static_cast<std::size_t>(t)]);
        const double mean0 = backgroundSum / backgroundWeight;
        const double mean1 = (totalSum - backgroundSum) / foregroundWeight;
        const double between =
            backgroundWeight * foregroundWeight * (mean0 - mean1) * (mean0 - mean1);
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

QImage thresholdAt(const QImage& gray, int level)
{
    QImage mono = blankMono(gray.size());
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (line[x] <= level) {
                markInk(out, x);
            }
        }
    }
    return mono;
}

QImage otsu(const QImage& gray)
{
    return thresholdAt(gray, otsuThreshold(gray));
}

QImage sauvola(const QImage& gray, int window, double k)
{
    const int width = gray.width();
    const int height = gray.height();
    if (width == 0 || height == 0) {
        return blankMono(gray.size());
    }
    const int radius = windowRadius(width, height, window);
    QImage mono = blankMono(gray.size());
    // Running sums per column over the rows of the window: memory grows with the width only.
    std::vector<qint64> columnSums(static_cast<std::size_t>(width), 0);
    std::vector<qint64> columnSquares(static_cast<std::size_t>(width), 0);
    auto addRow = [&](int y, int sign) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const qint64 v = line[x];
            columnSums[static_cast<std::size_t>(x)] += sign * v;
            columnSquares[static_cast<std::size_t>(x)] += sign * v * v;
        }
    };
    for (int y = 0; y < std::min(radius, height); ++y) {
        addRow(y, 1);
    }
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) {
            addRow(y + radius, 1);
        }
        if (y - radius - 1 >= 0) {
            addRow(y - radius - 1, -1);
        }
        const int rows = std::min(height - 1, y + radius) - std::max(0, y - radius) + 1;
        qint64 sum = 0;
        qint64 squares = 0;
        for (int x = 0; x < std::min(radius, width); ++x) {
            sum += columnSums[static_cast<std::size_t>(x)];
            squares += columnSquares[static_cast<std::size_t>(x)];
        }
        const uchar* line = gray.constScanLine(y);
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (x + radius < width) {
                sum += columnSums[static_cast<std::size_t>(x) + static_cast<std::size_t>(radius)];
                squares +=
                    columnSquares[static_cast<std::size_t>(x) + static_cast<std::size_t>(radius)];
            }
            if (x - radius - 1 >= 0) {
                sum -= columnSums[static_cast<std::size_t>(x - radius - 1)];
                squares -= columnSquares[static_cast<std::size_t>(x - radius - 1)];
            }
            const int columns = std::min(width - 1, x + radius) - std::max(0, x - radius) + 1;
            if (sauvolaInk(line[x], static_cast<double>(rows) * columns, static_cast<double>(sum),
                           static_cast<double>(squares), k)) {
                markInk(out, x);
            }
        }
    }
    return mono;
}

namespace {

// Sauvola as above, pixel for pixel, without weighing blank paper: the spread of 8-bit values
// never reaches R (128), so with k above 0 the threshold stays below the window's mean and a
// pixel of 255 is never ink. A rendered page is mostly blank paper, so most windows are never
// summed; a scanned one has none and costs what the plain form costs.
QImage sauvolaSkippingPaper(const QImage& gray, int window, double k)
{
    const int width = gray.width();
    const int height = gray.height();
    if (width == 0 || height == 0) {
        return blankMono(gray.size());
    }
    const int radius = windowRadius(width, height, window);
    // The column sums of a window this tall fit in 32 bits, which halves their cost; a taller one
    // (a page stating an absurd resolution) takes the general form.
    if (2 * radius + 1 > std::numeric_limits<qint32>::max() / (255 * 255)) {
        return sauvola(gray, window, k);
    }
    QImage mono = blankMono(gray.size());
    std::vector<qint32> columnSums(static_cast<std::size_t>(width), 0);
    std::vector<qint32> columnSquares(static_cast<std::size_t>(width), 0);
    qint32* const sums = columnSums.data();
    qint32* const squaresOf = columnSquares.data();
    // One row enters the window and one leaves it, in one pass the compiler can vectorise; past
    // the page's edges a row of zeros.
    const std::vector<uchar> none(static_cast<std::size_t>(width), 0);
    auto rowOrNone = [&](int y) {
        return y >= 0 && y < height ? gray.constScanLine(y) : none.data();
    };
    auto moveRows = [&](const uchar* entering, const uchar* leaving) {
        for (int x = 0; x < width; ++x) {
            const qint32 in = entering[x];
            const qint32 out = leaving[x];
            sums[x] += in - out;
            squaresOf[x] += in * in - out * out;
        }
    };
    for (int y = 0; y < std::min(radius, height); ++y) {
        moveRows(rowOrNone(y), none.data());
    }
    for (int y = 0; y < height; ++y) {
        moveRows(rowOrNone(y + radius), rowOrNone(y - radius - 1));
        const uchar* line = gray.constScanLine(y);
        const int rows = std::min(height - 1, y + radius) - std::max(0, y - radius) + 1;
        // The window's sums, for the columns from `left` to `right`; moved only to the pixels
        // that need them.
        qint64 sum = 0;
        qint64 squares = 0;
        int left = 0;
        int right = -1;
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (line[x] == 255) {
                // Blank paper, eight pixels at a time.
                quint64 eight = 0;
                while (x + 8 < width &&
                       (std::memcpy(&eight, line + x + 1, 8), eight == ~quint64{0})) {
                    x += 8;
                }
                continue;
            }
            const int from = std::max(0, x - radius);
            const int to = std::min(width - 1, x + radius);
            if (from > right) {
                sum = 0;
                squares = 0;
                left = from;
                right = from - 1;
            }
            for (; left < from; ++left) {
                sum -= sums[left];
                squares -= squaresOf[left];
            }
            for (; right < to; ++right) {
                sum += sums[right + 1];
                squares += squaresOf[right + 1];
            }
            const qint64 count = qint64{rows} * (to - from + 1);
            if (sauvolaInk(line[x], static_cast<double>(count), static_cast<double>(sum),
                           static_cast<double>(squares), k)) {
                markInk(out, x);
            }
        }
    }
    return mono;
}

} // namespace

QImage toBlackAndWhite(const QImage& image, int dpi)
{
    constexpr int kWindowAt200 = 31;
    constexpr double kK = 0.2;
    // Any resolution a page may carry, in 64 bits: the window is capped by the page size anyway.
    const qint64 scaled =
        dpi > 0 ? qint64{kWindowAt200} * std::min(dpi, kMaxDpi) / 200 : kWindowAt200;
    const int window = static_cast<int>(std::max<qint64>(15, scaled)) | 1;
    if (image.isNull()) {
        return image;
    }
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        return normalizeRaster(image);
    }
    const QImage gray = toGray(image);
    // A scan has almost no blank paper to skip, and there the plain form is the quicker; every
    // sixteenth row tells which one the page is.
    qint64 blank = 0;
    qint64 seen = 0;
    for (int y = 0; y < gray.height(); y += 16) {
        const uchar* line = gray.constScanLine(y);
        blank += std::count(line, line + gray.width(), uchar{255});
        seen += gray.width();
    }
    if (blank * 4 < seen) {
        return sauvola(gray, window, kK);
    }
    return sauvolaSkippingPaper(gray, window, kK);
}

} // namespace tramidoc::binarization
