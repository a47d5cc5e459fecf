// An entry out of any bytes taken for a ZIP archive: its content or nullopt, never a crash.
#include "customs/memory_zip.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray zip = tramidoc::fuzz::bytes(data, size);
    // The name the relay's upload carries and one a damaged directory may point to.
    static_cast<void>(tramidoc::MemoryZip::extract(zip, QStringLiteral("documento.xml")));
    static_cast<void>(tramidoc::MemoryZip::extract(zip, QStringLiteral("a")));
    return 0;
}
