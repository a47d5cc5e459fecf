#pragma once

#include "raster/image_readers.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace tramidoc::fuzz {

// Reads `data` as the program reads a file of `format` named `name`: a page or a refusal (Error),
// every pixel of each page read; input of another format is left to its own target.
int readImageInput(const uint8_t* data, size_t size, ImageFormat format, const QString& name);

} // namespace tramidoc::fuzz
