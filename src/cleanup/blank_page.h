#pragma once

struct Pix;

namespace tramidoc {

// Whether a 1-bit page, its border and lone specks already taken away (`withoutBorder`,
// `withoutSpecks`), is surely blank: white paper, light noise, show-through from the back, a
// pair of punched holes. Any mark of 1.2 mm or more that is not a punched hole keeps the page: a
// signature, a stamp, a handwritten number, one line of text. So does ink over a thousandth of
// the page, even in small pieces (a light halftone, a dotted form).
[[nodiscard]] bool isSurelyBlank(Pix& cleaned, int dpi);

} // namespace tramidoc
