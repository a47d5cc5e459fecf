#include "cleanup/blank_page.h"

#include "cleanup/leptonica_pix.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>

namespace tramidoc {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kSmallestMarkMm = 1.2;
// Ink allowed on a blank page, as a share of its area.
constexpr double kMostScatteredInk = 0.001;
// Punched holes: 5 to 8 mm across, their centres about 12 mm from a side of the sheet, so within
// 40 mm of the scan's (the lid may show up to 2 cm round the sheet); scanned over a black lid
// they are round and black, solid or a thick ring (a filled disc covers pi/4 of its box).
constexpr double kSmallestHoleMm = 4.0;
constexpr double kLargestHoleMm = 9.0;
constexpr double kHoleMarginMm = 40.0;
constexpr double kLeastHoleFill = 0.65;
constexpr double kMostHoleElongation = 1.3;

double toPixels(double mm, int dpi)
{
    return mm * (dpi > 0 ? dpi : 200) / kMmPerInch;
}

struct Piece {
    int x;
    int y;
    int w;
    int h;
    int ink;
};

bool isPunchedHole(const Piece& piece, int pageWidth, int pageHeight, int dpi)
{
    const double smallest = toPixels(kSmallestHoleMm, dpi);
    const double largest = toPixels(kLargestHoleMm, dpi);
    const int longer = std::max(piece.w, piece.h);
    const int shorter = std::min(piece.w, piece.h);
    if (shorter < smallest || longer > largest || longer > kMostHoleElongation * shorter) {
        return false;
    }
    if (piece.ink < kLeastHoleFill * piece.w * piece.h) {
        return false;
    }
    const double margin = toPixels(kHoleMarginMm, dpi);
    const double cx = piece.x + piece.w / 2.0;
    const double cy = piece.y + piece.h / 2.0;
    return cx < margin || cy < margin || pageWidth - cx < margin || pageHeight - cy < margin;
}

} // namespace

bool isSurelyBlank(Pix& cleaned, int dpi)
{
    const int width = pixGetWidth(&cleaned);
    const int height = pixGetHeight(&cleaned);
    const double area = static_cast<double>(width) * height;
    l_int32 ink = 0;
    pixCountPixels(&cleaned, &ink, nullptr);
    if (ink == 0) {
        return true;
    }
    // A page with a little writing has more ink than holes and noise ever leave: two holes of
    // 8 mm are about 4,000 pixels at 200 dpi, a page of text over 100,000.
    const double holes = 2 * toPixels(kLargestHoleMm, dpi) * toPixels(kLargestHoleMm, dpi);
    if (ink > kMostScatteredInk * area + holes) {
        return false;
    }
    Pixa* found = nullptr;
    const BoxaPtr boxes(pixConnComp(&cleaned, &found, 8));
    const PixaPtr pixa(found);
    if (!boxes || !pixa) {
        return false;
    }
    const double smallestMark = toPixels(kSmallestMarkMm, dpi);
    double scattered = 0;
    const int count = boxaGetCount(boxes.get());
    for (int i = 0; i < count; ++i) {
        Piece piece{};
        boxaGetBoxGeometry(boxes.get(), i, &piece.x, &piece.y, &piece.w, &piece.h);
        const PixPtr shape(pixaGetPix(pixa.get(), i, L_CLONE));
        pixCountPixels(shape.get(), &piece.ink, nullptr);
        if (isPunchedHole(piece, width, height, dpi)) {
            continue;
        }
        if (std::max(piece.w, piece.h) >= smallestMark) {
            return false;
        }
        scattered += piece.ink;
    }
    return scattered <= kMostScatteredInk * area;
}

} // namespace tramidoc
