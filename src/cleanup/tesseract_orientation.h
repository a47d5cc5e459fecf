#pragma once

#include <optional>

struct Pix;

namespace tramidoc {

// What Tesseract's orientation detection says of a page: the quarter turns clockwise that bring
// its text upright, and how far that answer stands above the next best one.
struct TesseractOrientation {
    int clockwiseTurns = 0; // 0..3
    double confidence = 0;
};

// Tesseract's orientation detection (its "osd" data) on a 1-bit page, with one thread; nothing
// when it finds too little text to judge or its data is not installed.
[[nodiscard]] std::optional<TesseractOrientation> tesseractOrientation(Pix& page, int dpi);

} // namespace tramidoc
