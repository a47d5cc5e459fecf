#pragma once

#include "raster/document_pages.h"
#include "raster/page_receiver.h"

#include <QString>

namespace tramidoc {

// A page may be decoded through a 32-bit raster or turned to colour later: its pixels are bounded
// so that any form of it stays within kMaxRasterBytes.
inline constexpr qint64 kMaxPagePixels = kMaxRasterBytes / 4;

// Far above any real device (film scanners reach about 10,000 dpi) and far below what would
// overflow the arithmetic that scales with the resolution.
inline constexpr int kMaxDpi = 100000;

// Default of the setting IMAGENES/MAX_MEGAPIXELES: the page limit's worth of A4 pages at 200 dpi
// (1000 x 3.87 megapixels), so the budget never refuses what the page limit allows at the
// customs resolution; about 460 A4 pages at 300 dpi. Held in 1 bit that is at most 500 MB.
inline constexpr qint64 kDefaultDocumentMegapixels = 4000;

// The pixels one document may hold. Each page is charged before it is decoded, so a small file
// that claims huge pages is refused before any memory is taken for them.
class PixelBudget {
public:
    // The limit of the setting IMAGENES/MAX_MEGAPIXELES; its default when the setting is empty or
    // not a positive whole number.
    PixelBudget();
    explicit PixelBudget(qint64 limitPixels) : limit_(limitPixels) {}

    // Charges page `number`, `width` x `height` pixels, of `source` (a file or scanner name; empty
    // for the document itself); raises Error when the page alone is over kMaxPagePixels or the
    // document would go over the budget.
    void charge(qint64 width, qint64 height, const QString& source, int number);
    // Charges every page of `pages`.
    void charge(const TPaginasImagen& pages, const QString& source);

    [[nodiscard]] qint64 limit() const { return limit_; }
    [[nodiscard]] qint64 used() const { return used_; }

private:
    qint64 limit_;
    qint64 used_ = 0;
};

// Raises Error unless the pages can be converted and stored: at most kMaxPages, each within
// kMaxPagePixels, all within the budget. Checked before conversions and before writing, with the
// same limits as reading, so that nothing is stored that could not be opened again.
void checkDocumentLimits(const TPaginasImagen& pages);

// A resolution as a file or a scanner states it: 0 when none is given (zero or less), the
// rounded dots per inch otherwise; raises Error, naming `source`, for a value that is not a
// number or is above kMaxDpi.
int checkedResolution(double dpi, const QString& source);

} // namespace tramidoc
