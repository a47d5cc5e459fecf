#pragma once

#include "common/error.h"

#include <QString>

namespace tramidoc {

// The errors the image readers share, each naming the file as the person knows it.
Error damagedImage(const QString& name, const QString& detail = {});
// A page whose data ends early or does not decode: the file is refused, never kept half.
Error damagedPage(const QString& name, int number);
Error tooManyPages(const QString& name, int total);
// A page whose raster could not be had for lack of memory: never kept as an empty page.
Error notEnoughMemory(int number);
// A page in a form the readers do not take (a sample depth, a colour model), `detail` saying
// which.
Error unsupportedImage(const QString& name, int number, const QString& detail);
// A directory, a FIFO, a device: a name that exists but holds no file to read.
Error notARegularFile(const QString& name);

} // namespace tramidoc
