#pragma once

#include "cleanup/leptonica_pix.h"

namespace tramidoc {

// "Limpiar bordes y manchas" on a 1-bit page: the scanner's black border and the lone specks of
// dust and sensor noise go; the document's own ink stays, down to the decimal point of an amount.

// The page without its black border: the lid or background beyond the sheet's edge, and the
// shadow of that edge. It is dark area joined to the page's edge that spans a third of the page's
// width or height, solid or thresholded into noise, thick all along, whose inner edge follows the
// sheet's straight sides, that leaves a sheet, and that holds no white of its own (text, cells,
// a picture's light parts). Anything else at the edge stays: a band, a logo, a table, a grid or a
// photograph printed to it, a letter or a stamp the scan cut. When in doubt, it stays.
[[nodiscard]] PixPtr withoutBorder(Pix& page, int dpi);

// The page without lone specks: blots at most 0.3 mm on either side with no other ink within
// 1 mm. A dot beside a digit or a letter is never alone, so no point of an amount is lost; the
// dots of a picture printed as a halftone, alone as they may be, are many together, and stay.
[[nodiscard]] PixPtr withoutSpecks(Pix& page, int dpi);

} // namespace tramidoc
