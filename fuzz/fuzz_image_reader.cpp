#include "fuzz_image_reader.h"

#include "common/error.h"
#include "fuzz_support.h"

namespace tramidoc::fuzz {

int readImageInput(const uint8_t* data, size_t size, ImageFormat format, const QString& name)
{
    const QByteArray input = bytes(data, size);
    if (detectFormat(input) != format) {
        return -1;
    }
    try {
        readImages(input, name, [](const TPaginaImagen& page, int /*number*/, int /*total*/) {
            // Reading every pixel shows one left uninitialised or out of its buffer.
            // A packed page is decoded here, as the editor would: its data is fuzzed too.
            const QImage image = page.image();
            volatile uchar sink = 0;
            for (int y = 0; y < image.height(); ++y) {
                const uchar* line = image.constScanLine(y);
                for (qsizetype x = 0; x < image.bytesPerLine(); ++x) {
                    sink = sink ^ line[x];
                }
            }
        });
    } catch (const Error&) {
    }
    return 0;
}

} // namespace tramidoc::fuzz
