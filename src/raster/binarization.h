#pragma once

#include <QImage>

// Reduction of scanned pages to black and white.
//
// Documents are thresholded, never dithered: dithering turns shaded paper into dot patterns that
// Group 4 compresses badly and that make text harder to read.
namespace tramidoc::binarization {

// Any raster shape to Format_Grayscale8 (luminance); 1-bit pages give 0 and 255.
QImage toGray(const QImage& image);

// Otsu's global threshold of an 8-bit gray raster: the gray level that best splits its histogram
// in two classes; pixels at or below it are ink.
int otsuThreshold(const QImage& gray);
QImage otsu(const QImage& gray);

// An 8-bit gray raster to 1 bit with one level for the whole page: pixels at or below it are ink.
QImage thresholdAt(const QImage& gray, int level);

// Sauvola's adaptive threshold: each pixel against the mean and spread of a square window
// around it, so shading, stains and coloured paper do not turn into black areas.
QImage sauvola(const QImage& gray, int window, double k);

// The reduction the program uses for every page: Sauvola with k 0.2 and a window of about 4 mm
// (31 pixels at 200 dpi), chosen by measurement (bench/bench_images.cpp). `dpi` scales the
// window (0: unknown, taken as 200). A page already 1 bit is returned as it is.
QImage toBlackAndWhite(const QImage& image, int dpi = 0);

} // namespace tramidoc::binarization
