#pragma once

#include "raster/document_pages.h"

#include <QSize>

#include <optional>

namespace tramidoc {

// The raster size that keeps a page's paper size at `dpi`, for a page whose stated resolution
// can be believed: measured with it, the page is no larger than the largest office paper (A3,
// Tabloid). Nothing when it cannot: no resolution stated, a size no paper has, or a label that is
// evidently a default (see isDefaultLabel).
std::optional<QSize> paperSizeAt(const TPaginaImagen& page, int dpi);

// Whether the page carries a program's default resolution (72 or 96 dpi) on a raster whose pixel
// count is that of A4, Letter or Legal at `dpi`: a page captured at `dpi` whose label was lost.
bool isDefaultLabel(const TPaginaImagen& page, int dpi);

} // namespace tramidoc
