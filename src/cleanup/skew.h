#pragma once

#include "cleanup/leptonica_pix.h"

#include <optional>

namespace tramidoc {

// The skew of a crooked 1-bit page as Leptonica's projection search finds it, and the rotation
// that straightens it.

// The largest skew looked for, in degrees: a sheet fed more crooked than this is fed again.
inline constexpr double kLargestSkew = 8.0;

// The angle, in degrees, to turn the page by to straighten it, when the search trusts it;
// nothing for a straight page, a page without lines to align on, and one whose best angle lies
// at the edge of the search. `page` should hold no black border: its straight edges would win.
[[nodiscard]] std::optional<double> trustedSkew(Pix& page);

// The page turned about its centre by `degrees` (as `trustedSkew` gives them), same size, white
// brought in at the corners.
[[nodiscard]] PixPtr rotatedPage(Pix& page, double degrees);

} // namespace tramidoc
