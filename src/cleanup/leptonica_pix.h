#pragma once

#include <QImage>

#include <memory>

struct Box;
struct Boxa;
struct Pix;
struct Pixa;

namespace tramidoc {

// Leptonica's 1-bit images and their boxes, owned, and the way between them and the program's
// 1-bit rasters.
struct LeptonicaDeleter {
    void operator()(Pix* pix) const;
    void operator()(Pixa* pixa) const;
    void operator()(Box* box) const;
    void operator()(Boxa* boxa) const;
};
using PixPtr = std::unique_ptr<Pix, LeptonicaDeleter>;
using PixaPtr = std::unique_ptr<Pixa, LeptonicaDeleter>;
using BoxPtr = std::unique_ptr<Box, LeptonicaDeleter>;
using BoxaPtr = std::unique_ptr<Boxa, LeptonicaDeleter>;

// Sets Leptonica up for the program once: quiet, and with rasters whose memory is mapped cheaply.
void prepareLeptonica();

// A Format_Mono raster (index 1 ink) as a 1-bit Pix (1 ink); null for any other raster.
PixPtr toPix(const QImage& mono);
// A 1-bit Pix as a Format_Mono raster, index 0 white and 1 black.
QImage fromPix(const Pix& source);

} // namespace tramidoc
