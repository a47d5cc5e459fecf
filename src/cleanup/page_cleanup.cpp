#include "cleanup/page_cleanup.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tramidoc {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kLargestSpeckMm = 0.3;
constexpr double kSpeckCompanyMm = 1.0;
constexpr int kBorderSpan = 3; // a border spans at least a third of a side
constexpr int kReduction = 4;
// On the reduced page: a lid is at least 3 reduced pixels (1.5 mm at 200 dpi) thick over three
// quarters of it, its noise's gaps closed; what an opening so wide takes away is a stroke.
constexpr int kThickLid = 3;
constexpr double kLeastThickShare = 0.75;
// Its inner edge lies within 3 reduced pixels (1.5 mm) of a straight line at three places in four
// along each side of the scan it touches.
constexpr double kEdgeTolerance = 3;
constexpr double kLeastStraightShare = 0.75;
constexpr int kLeft = 0;
constexpr int kTop = 1;
constexpr int kRight = 2;
constexpr int kBottom = 3;
// A hole of the lid this large is the sheet (a card, a receipt), not a part of it; and the lid
// leaves at least this much of the scan to a sheet: dark area over all of it is the page itself
// (a toned sheet or a picture printed as a halftone).
constexpr double kLeastSheetShare = 0.02;
// Dots of a halftone (a photograph printed by a laser printer, a toned sheet a lineart scanner
// dithers) lie apart as specks do, but many together: this many within a square of 25 mm round
// one is a picture, even at its palest corner, not dust (a scan's dust leaves a few there).
constexpr double kDotFieldMm = 5.0; // the square is five by five of these
constexpr int kDotFieldReach = 2;
constexpr int kLeastHalftoneDots = 20;
// White enclosed in the dark, 1.2 mm across with strokes of 0.5 mm, is a letter, a cell or a
// light part of a picture; the noise of a thresholded lid leaves a stray one or two such pockets
// at most, never one of 4 mm.
constexpr double kSmallestWhiteMarkMm = 1.2;
constexpr double kWhiteStrokeMm = 0.5;
constexpr double kLargeWhiteMarkMm = 4.0;
constexpr int kLeastWhiteMarks = 3;

int pixelsFor(double mm, int dpi)
{
    return std::max(1, static_cast<int>(std::lround(mm * (dpi > 0 ? dpi : 200) / kMmPerInch)));
}

// A box of a Leptonica box array, as values.
struct BoxGeometry {
    l_int32 x = 0;
    l_int32 y = 0;
    l_int32 w = 0;
    l_int32 h = 0;
};

BoxGeometry boxAt(Boxa* boxes, int i)
{
    BoxGeometry box;
    boxaGetBoxGeometry(boxes, i, &box.x, &box.y, &box.w, &box.h);
    return box;
}

// The depth a reduced piece reaches from one side of the scan, at every place along that side
// where it touches it: the run of its pixels inward from the side.
std::vector<std::pair<int, int>> depthsFrom(Pix& piece, int side)
{
    const int w = pixGetWidth(&piece);
    const int h = pixGetHeight(&piece);
    const bool acrossColumns = side == kTop || side == kBottom;
    const int along = acrossColumns ? w : h;
    const int inward = acrossColumns ? h : w;
    std::vector<std::pair<int, int>> depths;
    for (int t = 0; t < along; ++t) {
        int depth = 0;
        for (; depth < inward; ++depth) {
            const int d = side == kTop || side == kLeft ? depth : inward - 1 - depth;
            l_uint32 value = 0;
            pixGetPixel(&piece, acrossColumns ? t : d, acrossColumns ? d : t, &value);
            if (value == 0) {
                break;
            }
        }
        if (depth > 0) {
            depths.emplace_back(t, depth);
        }
    }
    return depths;
}

// Whether the depths follow a straight line (the sheet's edge, crooked or not) at most places:
// the corners, where the lid along the next side runs deep, may not.
bool followsAStraightEdge(const std::vector<std::pair<int, int>>& depths)
{
    const std::size_t n = depths.size();
    if (n < 2) {
        return true;
    }
    // Theil and Sen's line: the median of the slopes between places, sampled, then the median
    // intercept; one unmoved by the corners.
    std::vector<double> slopes;
    const std::size_t step = std::max<std::size_t>(1, n / 64);
    for (std::size_t i = 0; i < n; i += step) {
        for (std::size_t j = i + step; j < n; j += step) {
            slopes.push_back(static_cast<double>(depths[j].second - depths[i].second) /
                             (depths[j].first - depths[i].first));
        }
    }
    if (slopes.empty()) {
        return true;
    }
    std::nth_element(slopes.begin(),
                     slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2), slopes.end());
    const double slope = slopes[slopes.size() / 2];
    std::vector<double> intercepts;
    intercepts.reserve(n);
    for (const auto& [t, depth] : depths) {
        intercepts.push_back(depth - slope * t);
    }
    std::nth_element(intercepts.begin(), intercepts.begin() + static_cast<std::ptrdiff_t>(n / 2),
                     intercepts.end());
    const double intercept = intercepts[n / 2];
    std::size_t near = 0;
    for (const auto& [t, depth] : depths) {
        near += std::abs(depth - (slope * t + intercept)) <= kEdgeTolerance ? 1 : 0;
    }
    return static_cast<double>(near) >= kLeastStraightShare * static_cast<double>(n);
}

// Whether a dark area joined to the scan's edge, found on the page reduced (`piece`, its box at
// `x`, `y` there), is the lid or the background beyond the sheet: thick, and holding no white but
// the sheet it surrounds. Rules, a grid or a table are thin or enclose cells; a band or a logo
// printed to the edge, white text; a photo, its light parts.
bool isLid(Pix& page, Pix& piece, int x, int y, int dpi)
{
    l_int32 area = 0;
    pixCountPixels(&piece, &area, nullptr);
    const double scanArea =
        static_cast<double>(pixGetWidth(&page)) * pixGetHeight(&page) / (kReduction * kReduction);
    if (area > (1 - kLeastSheetShare) * scanArea) {
        return false;
    }
    // The threshold's noise leaves the lid ragged: its small gaps closed, it is thick all over.
    const PixPtr closed(pixCloseSafeBrick(nullptr, &piece, kThickLid + 2, kThickLid + 2));
    const PixPtr thickPart(closed ? pixOpenBrick(nullptr, closed.get(), kThickLid, kThickLid)
                                  : nullptr);
    const PixPtr opened(thickPart ? pixAnd(nullptr, thickPart.get(), &piece) : nullptr);
    l_int32 thick = 0;
    if (area == 0 || !opened || pixCountPixels(opened.get(), &thick, nullptr) != 0 ||
        thick < kLeastThickShare * area) {
        return false;
    }
    // Beyond the sheet, its inner edge along each side of the scan is the sheet's straight one.
    const int reducedWidth = (pixGetWidth(&page) + kReduction - 1) / kReduction;
    const int reducedHeight = (pixGetHeight(&page) + kReduction - 1) / kReduction;
    const bool touches[] = {x == 0, y == 0, x + pixGetWidth(&piece) >= reducedWidth,
                            y + pixGetHeight(&piece) >= reducedHeight};
    for (const int side : {kLeft, kTop, kRight, kBottom}) {
        if (touches[side] && !followsAStraightEdge(depthsFrom(piece, side))) {
            return false;
        }
    }
    // The white it holds, found where its ink lies: every hole of the piece but the sheets.
    const PixPtr holes(pixHolesByFilling(&piece, 4));
    Pixa* holePieces = nullptr;
    const BoxaPtr holeBoxes(holes ? pixConnComp(holes.get(), &holePieces, 4) : nullptr);
    const PixaPtr holeOwner(holePieces);
    PixPtr region(holes ? pixOr(nullptr, &piece, holes.get()) : nullptr);
    if (!region || !holeBoxes) {
        return false;
    }
    const double reducedArea = scanArea;
    for (int i = 0; i < boxaGetCount(holeBoxes.get()); ++i) {
        const PixPtr hole(pixaGetPix(holeOwner.get(), i, L_CLONE));
        l_int32 holeArea = 0;
        pixCountPixels(hole.get(), &holeArea, nullptr);
        if (holeArea >= kLeastSheetShare * reducedArea) {
            const auto [hx, hy, hw, hh] = boxAt(holeBoxes.get(), i);
            pixRasterop(region.get(), hx, hy, hw, hh, PIX_NOT(PIX_SRC) & PIX_DST, hole.get(), 0, 0);
        }
    }
    const PixPtr full(pixExpandBinaryPower2(region.get(), kReduction));
    if (!full) {
        return false;
    }
    const BoxPtr box(boxCreate(x * kReduction, y * kReduction, pixGetWidth(full.get()),
                               pixGetHeight(full.get())));
    Box* clippedBox = nullptr;
    const PixPtr clipped(pixClipRectangle(&page, box.get(), &clippedBox));
    const BoxPtr clippedOwner(clippedBox);
    if (!clipped) {
        return false;
    }
    const BoxPtr inner(boxCreate(0, 0, pixGetWidth(clipped.get()), pixGetHeight(clipped.get())));
    const PixPtr within(pixClipRectangle(full.get(), inner.get(), nullptr));
    const PixPtr ink(within ? pixAnd(nullptr, clipped.get(), within.get()) : nullptr);
    const PixPtr enclosed(ink ? pixHolesByFilling(ink.get(), 4) : nullptr);
    const PixPtr outside(within ? pixInvert(nullptr, within.get()) : nullptr);
    const PixPtr seed(enclosed && outside ? pixAnd(nullptr, enclosed.get(), outside.get())
                                          : nullptr);
    const PixPtr open(seed ? pixSeedfillBinary(nullptr, seed.get(), enclosed.get(), 4) : nullptr);
    const PixPtr holesInside(open ? pixSubtract(nullptr, enclosed.get(), open.get()) : nullptr);
    // The threshold's noise leaves ragged white pockets in the lid; white text, cells and light
    // parts of a picture have solid white strokes.
    const int core = pixelsFor(kWhiteStrokeMm, dpi);
    const PixPtr cores(holesInside ? pixErodeBrick(nullptr, holesInside.get(), core, core)
                                   : nullptr);
    const PixPtr white(cores ? pixSeedfillBinary(nullptr, cores.get(), holesInside.get(), 4)
                             : nullptr);
    const BoxaPtr whites(white ? pixConnCompBB(white.get(), 4) : nullptr);
    if (!whites) {
        return false;
    }
    const int textSize = pixelsFor(kSmallestWhiteMarkMm, dpi);
    const int largeSize = pixelsFor(kLargeWhiteMarkMm, dpi);
    int marks = 0;
    int largest = 0;
    for (int i = 0; i < boxaGetCount(whites.get()); ++i) {
        const auto [wx, wy, ww, wh] = boxAt(whites.get(), i);
        largest = std::max(largest, std::max(ww, wh));
        if (std::max(ww, wh) >= textSize) {
            ++marks;
        }
    }
    return marks < kLeastWhiteMarks && largest < largeSize;
}

} // namespace

PixPtr withoutBorder(Pix& page, int dpi)
{
    // A threshold makes of the dark lid dense noise rather than solid black: it is looked for on
    // the page reduced four times, any ink making a reduced pixel ink, with its gaps closed.
    const int width = pixGetWidth(&page);
    const int height = pixGetHeight(&page);
    PixPtr result(pixCopy(nullptr, &page));
    // Padded to whole reduced pixels, so that the mask reaches the last rows and columns.
    const PixPtr padded(pixAddBorderGeneral(&page, 0,
                                            (kReduction - width % kReduction) % kReduction, 0,
                                            (kReduction - height % kReduction) % kReduction, 0));
    const PixPtr reduced(padded ? pixReduceRankBinaryCascade(padded.get(), 1, 1, 0, 0) : nullptr);
    const PixPtr solid(reduced ? pixCloseSafeBrick(nullptr, reduced.get(), 3, 3) : nullptr);
    const PixPtr edge(solid ? pixExtractBorderConnComps(solid.get(), 8) : nullptr);
    const PixPtr border(edge ? pixSelectBySize(edge.get(), width / kReduction / kBorderSpan,
                                               height / kReduction / kBorderSpan, 8,
                                               L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr)
                             : nullptr);
    if (!result || !border) {
        return result;
    }
    Pixa* found = nullptr;
    const BoxaPtr boxes(pixConnComp(border.get(), &found, 8));
    const PixaPtr pieces(found);
    if (!boxes || !pieces) {
        return result;
    }
    const int count = pixaGetCount(pieces.get());
    for (int i = 0; i < count; ++i) {
        const auto [x, y, w, h] = boxAt(boxes.get(), i);
        const PixPtr piece(pixaGetPix(pieces.get(), i, L_CLONE));
        if (!piece || !isLid(page, *piece, x, y, dpi)) {
            continue;
        }
        // Grown by a reduced pixel: the lid's last pixels and the shadow of the sheet's edge.
        const PixPtr grown(pixAddBorder(piece.get(), 1, 0));
        const PixPtr dilated(grown ? pixDilateBrick(nullptr, grown.get(), 3, 3) : nullptr);
        const PixPtr mask(dilated ? pixExpandBinaryPower2(dilated.get(), kReduction) : nullptr);
        if (!mask) {
            return PixPtr(pixCopy(nullptr, &page));
        }
        pixRasterop(result.get(), (x - 1) * kReduction, (y - 1) * kReduction,
                    pixGetWidth(mask.get()), pixGetHeight(mask.get()), PIX_NOT(PIX_SRC) & PIX_DST,
                    mask.get(), 0, 0);
    }
    return result;
}

PixPtr withoutSpecks(Pix& page, int dpi)
{
    const int largest = pixelsFor(kLargestSpeckMm, dpi);
    const int reach = pixelsFor(kSpeckCompanyMm, dpi);
    PixPtr result(pixCopy(nullptr, &page));
    // Looked for on the page reduced four times, any ink making a reduced pixel ink: letters
    // merge into words there, so there are few pieces to go through, and a speck is a piece of
    // a pixel or two that only the page itself can show alone or not.
    const PixPtr reduced(pixReduceRankBinaryCascade(&page, 1, 1, 0, 0));
    const BoxaPtr pieces(reduced ? pixConnCompBB(reduced.get(), 8) : nullptr);
    if (!result || !pieces) {
        return result;
    }
    const int spanned = (largest + kReduction - 2) / kReduction + 1;
    const int width = pixGetWidth(&page);
    const int height = pixGetHeight(&page);
    const int count = boxaGetCount(pieces.get());
    // The dots counted in squares of the reduced page, for the halftones among them.
    const int cell = std::max(1, pixelsFor(kDotFieldMm, dpi) / kReduction);
    const int columns = pixGetWidth(reduced.get()) / cell + 1;
    const int rows = pixGetHeight(reduced.get()) / cell + 1;
    std::vector<int> dots(static_cast<std::size_t>(columns) * rows, 0);
    const auto cellOf = [&](int column, int row) -> int& {
        return dots[static_cast<std::size_t>(row) * columns + column];
    };
    const auto isDot = [&](const BoxGeometry& box) { return box.w <= spanned && box.h <= spanned; };
    for (int i = 0; i < count; ++i) {
        const BoxGeometry box = boxAt(pieces.get(), i);
        if (isDot(box)) {
            ++cellOf(box.x / cell, box.y / cell);
        }
    }
    const auto inHalftone = [&](const BoxGeometry& box) {
        int near = 0;
        const int row0 = box.y / cell;
        const int column0 = box.x / cell;
        for (int row = std::max(0, row0 - kDotFieldReach);
             row <= std::min(rows - 1, row0 + kDotFieldReach); ++row) {
            for (int column = std::max(0, column0 - kDotFieldReach);
                 column <= std::min(columns - 1, column0 + kDotFieldReach); ++column) {
                near += cellOf(column, row);
            }
        }
        return near >= kLeastHalftoneDots;
    };
    for (int i = 0; i < count; ++i) {
        const BoxGeometry box = boxAt(pieces.get(), i);
        if (!isDot(box) || inHalftone(box)) {
            continue;
        }
        const auto [x, y, w, h] = box;
        // The speck with the ring round it that must hold no other ink.
        const int left = std::max(0, x * kReduction - reach);
        const int top = std::max(0, y * kReduction - reach);
        const int right = std::min(width, (x + w) * kReduction + reach);
        const int bottom = std::min(height, (y + h) * kReduction + reach);
        const BoxPtr around(boxCreate(left, top, right - left, bottom - top));
        const PixPtr window(pixClipRectangle(&page, around.get(), nullptr));
        Box* found = nullptr;
        if (!window || pixClipToForeground(window.get(), nullptr, &found) != 0) {
            continue;
        }
        const BoxPtr ink(found);
        l_int32 inkX = 0;
        l_int32 inkY = 0;
        l_int32 inkW = 0;
        l_int32 inkH = 0;
        boxGetGeometry(ink.get(), &inkX, &inkY, &inkW, &inkH);
        if (inkW <= largest && inkH <= largest) {
            const BoxPtr speck(boxCreate(left + inkX, top + inkY, inkW, inkH));
            pixClearInRect(result.get(), speck.get());
        }
    }
    return result;
}

} // namespace tramidoc
