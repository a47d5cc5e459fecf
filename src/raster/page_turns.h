#pragma once

#include <QImage>

namespace tramidoc {

// The editor's page tools that change a raster's geometry; a 1-bit page stays 1 bit.

// The page turned a quarter clockwise or anticlockwise, pixels moved, never blended.
QImage quarterTurn(const QImage& page, bool clockwise);
// The page resampled without smoothing to `height` pixels, its width in proportion.
QImage stretchedToHeight(const QImage& page, int height);
// "Ajustar el ancho" brings a page to the height of an A4 sheet at 282 dpi.
constexpr int kStretchHeight = 2339;

} // namespace tramidoc
