#include "raster/page_turns.h"

#include "raster/document_pages.h"

#include <QTransform>

#include <algorithm>

namespace tramidoc {

namespace {

// Qt turns and scales a 1-bit raster into 32 bits; through 8-bit gray it comes back exactly,
// since nearest-neighbour sampling only ever picks 0 or 255.
template <typename Change> QImage keepingShape(const QImage& page, Change change)
{
    if (page.isNull()) {
        return page;
    }
    if (page.depth() != 1) {
        return normalizeRaster(change(page));
    }
    const QImage gray = change(page.convertToFormat(QImage::Format_Grayscale8));
    return normalizeRaster(gray.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
}

} // namespace

QImage quarterTurn(const QImage& page, bool clockwise)
{
    return keepingShape(page, [clockwise](const QImage& image) {
        return image.transformed(QTransform().rotate(clockwise ? 90 : -90), Qt::FastTransformation);
    });
}

QImage stretchedToHeight(const QImage& page, int height)
{
    return keepingShape(page, [height](const QImage& image) {
        const int width = std::max(
            1, static_cast<int>(static_cast<qint64>(image.width()) * height / image.height()));
        return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    });
}

} // namespace tramidoc
