// The BMP reader on any bytes: a page or a refusal (Error), never a crash, leak or hang.
#include "fuzz_image_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tramidoc::fuzz::readImageInput(data, size, tramidoc::ImageFormat::Bmp,
                                          QStringLiteral("fuzz.bmp"));
}
