#include "cleanup/skew.h"

#include <leptonica/allheaders.h>

#include <cmath>
#include <numbers>

namespace tramidoc {

namespace {

// Leptonica's own bounds for its deskew: below 0.1 degrees a turn gains less than half a
// millimetre over an A4 height, and a score ratio under 3 is no line structure at all.
constexpr double kSmallestTurn = 0.1;
constexpr float kLeastConfidence = 3.0F;
// Sweep on a page reduced 4 times, search on one reduced twice: lines of 10-point text at
// 200 dpi stay lines, and the search ends well under the 0.2 degrees a page may keep.
constexpr int kSweepReduction = 4;
constexpr int kSearchReduction = 2;
constexpr float kSweepStep = 1.0F;
constexpr float kSearchStep = 0.01F;
// The sweep reaches past the largest skew trusted, so that a page at that skew is found within
// the sweep and not at its edge (where Leptonica gives up).
constexpr double kSweepRange = kLargestSkew + 0.5;

} // namespace

std::optional<double> trustedSkew(Pix& page)
{
    l_float32 angle = 0;
    l_float32 confidence = 0;
    if (pixFindSkewSweepAndSearch(&page, &angle, &confidence, kSweepReduction, kSearchReduction,
                                  static_cast<l_float32>(kSweepRange), kSweepStep,
                                  kSearchStep) != 0) {
        return std::nullopt;
    }
    const double degrees = angle;
    if (confidence < kLeastConfidence || std::abs(degrees) < kSmallestTurn ||
        std::abs(degrees) > kLargestSkew) {
        return std::nullopt;
    }
    return degrees;
}

PixPtr rotatedPage(Pix& page, double degrees)
{
    const auto radians = static_cast<l_float32>(degrees * std::numbers::pi / 180.0);
    // Three shears make an exact turn that moves whole runs of pixels, so strokes keep their
    // width (sampling thins and thickens them; two shears stretch the page by up to 1.5 pixels
    // at 3 degrees). Turning through gray (pixRotateBinaryNice) keeps edges a little finer at
    // ten times the cost, beyond the import's budget.
    return PixPtr(pixRotate3Shear(&page, pixGetWidth(&page) / 2, pixGetHeight(&page) / 2, radians,
                                  L_BRING_IN_WHITE));
}

} // namespace tramidoc
