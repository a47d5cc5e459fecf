#include "images/page_cleanup.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>

namespace tramidoc {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kLargestSpeckMm = 0.3;
constexpr double kSpeckCompanyMm = 1.0;
constexpr int kBorderSpan = 3; // a border spans at least a third of a side
constexpr int kReduction = 4;

int pixelsFor(double mm, int dpi)
{
    return std::max(1, static_cast<int>(std::lround(mm * (dpi > 0 ? dpi : 200) / kMmPerInch)));
}

} // namespace

PixPtr withoutBorder(Pix& page)
{
    // A threshold makes of the dark lid dense noise rather than solid black: it is looked for on
    // the page reduced four times, any ink making a reduced pixel ink, with its gaps closed.
    const int width = pixGetWidth(&page);
    const int height = pixGetHeight(&page);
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
    // Grown by a reduced pixel: the lid's last pixels and the shadow of the sheet's edge.
    const PixPtr grown(border ? pixDilateBrick(nullptr, border.get(), 3, 3) : nullptr);
    const PixPtr mask(grown ? pixExpandBinaryPower2(grown.get(), kReduction) : nullptr);
    if (!mask) {
        return PixPtr(pixCopy(nullptr, &page));
    }
    return PixPtr(pixSubtract(nullptr, &page, mask.get()));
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
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0;
        l_int32 y = 0;
        l_int32 w = 0;
        l_int32 h = 0;
        boxaGetBoxGeometry(pieces.get(), i, &x, &y, &w, &h);
        if (w > spanned || h > spanned) {
            continue;
        }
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
