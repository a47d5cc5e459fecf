#pragma once

#include "raster/document_pages.h"

#include <QString>

namespace tramidoc {

// Every page the right way up: a page fed upside down or sideways is found and turned before it
// is straightened and read. Leptonica's ascender count decides an upright page cheaply;
// Tesseract's orientation detection decides the rest, and a turn needs both to agree or
// Tesseract to be sure. A page without text to tell it by is never turned.

// What the check makes of a raster of any of the page shapes: Upright, Turned (with the quarter
// turns clockwise that bring it upright), Unsure (with the turns its weak evidence leans to) or
// NoText.
struct OrientationFinding {
    PageOrientation found = PageOrientation::NoText;
    int clockwiseTurns = 0;
};
[[nodiscard]] OrientationFinding findOrientation(const QImage& page, int dpi);

// Checks the page and turns it upright when the check is sure, recording what it found.
void putUpright(TPaginaImagen& page);

// Turns the page by quarter turns clockwise, pixels moved, never blended, and marks it Turned.
void turnPage(TPaginaImagen& page, int clockwiseTurns);

// Pages of one feeder batch share their orientation: an Unsure page whose lean is the turn the
// batch's decided pages agree on is turned too. Answers the pages it turned, by index.
std::vector<int> settleUnsurePages(TPaginasImagen& pages);

// The turn for the person: "180°", "90° a la derecha", "90° a la izquierda".
[[nodiscard]] QString turnText(int clockwiseTurns);

} // namespace tramidoc
