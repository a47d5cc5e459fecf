#pragma once

#include "raster/image_limits.h"

#include <QIODevice>
#include <QImage>
#include <QString>

namespace tramidoc {

// Reads the BMP that `device` holds from its current position. Qt's reader leaves whatever
// memory held wherever a file skips pixels or ends early, so uncompressed files go to it only once
// they are known to hold every row, and run-length files are decoded here. Pixels the file does
// not give are paper white; a file cut short raises Error, naming `name`, as do sizes over the
// budget (charged before any pixel is decoded).
QImage readBmp(QIODevice& device, const QString& name, PixelBudget& budget);

} // namespace tramidoc
