#pragma once

#include <QByteArray>
#include <QImage>

#include <sane/sane.h>

#include <vector>

namespace tramidoc {

// The raster of one scanned page from what the backend delivered, described by `p`: `data`, the
// bytes of its one frame, or `planes`, the red, green and blue frames of a three-pass scanner in
// that order. A backend is not trusted to describe its own buffers: lines shorter than their
// pixels, sizes past the page limit and formats this program does not know raise Error; a page
// longer than its data ends where the data ends.
// Samples of 16 bits are kept to their high 8, as every page is held.
QImage rasterFromFrames(const SANE_Parameters& p, const QByteArray& data,
                        const std::vector<QByteArray>& planes);

// The memory `lines` lines of a page described by `p` take while it is received: the frames'
// bytes (three frames when the scanner sends red, green and blue apart) and the raster made of
// them. Charged to kMaxRasterBytes before any of it is allocated.
qint64 pageBytes(const SANE_Parameters& p, qint64 lines);

} // namespace tramidoc
