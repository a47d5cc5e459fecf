#pragma once

#include "images/leptonica_pix.h"

namespace tramidoc {

// "Limpiar bordes y manchas" on a 1-bit page: the scanner's black border and the lone specks of
// dust and sensor noise go; the document's own ink stays, down to the decimal point of an amount.

// The page without its black border: dark area joined to the page's edge that spans a third of
// the page's width or height (the lid round a smaller or crooked sheet, solid or thresholded
// into noise, and the shadow of the sheet's edge). Smaller ink at the edge (a letter or a stamp
// the scan cut) stays.
[[nodiscard]] PixPtr withoutBorder(Pix& page);

// The page without lone specks: blots at most 0.3 mm on either side with no other ink within
// 1 mm. A dot beside a digit or a letter is never alone, so no point of an amount is lost.
[[nodiscard]] PixPtr withoutSpecks(Pix& page, int dpi);

} // namespace tramidoc
