// The raster of a scanned page from what a backend reports: its parameters come from the first
// bytes, its frames from the rest, so that a backend describing its own buffers wrongly is tried.
#include "capture/scanner_frame.h"
#include "common/error.h"
#include "fuzz_support.h"

#include <cstring>

namespace {

struct Header {
    uint8_t format;
    uint8_t depth;
    uint8_t threePasses;
    uint8_t pad;
    int32_t bytesPerLine;
    int32_t pixelsPerLine;
    int32_t lines;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Header h{};
    if (size < sizeof h) {
        return -1;
    }
    std::memcpy(&h, data, sizeof h);
    SANE_Parameters p{};
    p.format = static_cast<SANE_Frame>(h.format % 5);
    p.last_frame = SANE_TRUE;
    p.depth = h.depth;
    p.bytes_per_line = h.bytesPerLine;
    p.pixels_per_line = h.pixelsPerLine;
    p.lines = h.lines;
    const QByteArray rest = tramidoc::fuzz::bytes(data + sizeof h, size - sizeof h);
    std::vector<QByteArray> planes;
    QByteArray frame;
    if (h.threePasses % 2 == 1) {
        // Three frames of a third each, the last taking what is left.
        const qsizetype third = rest.size() / 3;
        planes = {rest.left(third), rest.mid(third, third), rest.mid(2 * third)};
    } else {
        frame = rest;
    }
    try {
        const QImage image = tramidoc::rasterFromFrames(p, frame, planes);
        volatile uchar sink = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (qsizetype x = 0; x < image.bytesPerLine(); ++x) {
                sink = sink ^ line[x];
            }
        }
    } catch (const tramidoc::Error&) {
    }
    return 0;
}
