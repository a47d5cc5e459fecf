// The PDF reader on any bytes: a page or a refusal (Error), never a crash, leak or hang.
#include "common/error.h"
#include "fuzz_support.h"
#include "images/image_readers.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    tramidoc::fuzz::startProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = tramidoc::fuzz::bytes(data, size);
    // Other formats have targets of their own.
    if (tramidoc::detectFormat(input) != tramidoc::ImageFormat::Pdf) {
        return -1;
    }
    try {
        tramidoc::readImages(
            input, QStringLiteral("fuzz.pdf"),
            [](const tramidoc::TPaginaImagen& page, int /*number*/, int /*total*/) {
                // Reading every pixel shows one left uninitialised or out of its buffer.
                volatile uchar sink = 0;
                for (int y = 0; y < page.Img.height(); ++y) {
                    const uchar* line = page.Img.constScanLine(y);
                    for (qsizetype x = 0; x < page.Img.bytesPerLine(); ++x) {
                        sink = sink ^ line[x];
                    }
                }
            });
    } catch (const tramidoc::Error&) {
    }
    return 0;
}
