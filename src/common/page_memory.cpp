#include "common/page_memory.h"

#include <malloc.h>

namespace tramidoc {

namespace {

// Larger than any page the capture holds at 200 dpi in colour (about 12 MB for A4), so that
// its rasters come from the heap; a block beyond it is rare and still mapped on its own.
constexpr int kMapThreshold = 32 * 1024 * 1024;
// What a heap may keep free at its top before it is given back.
constexpr int kTrimThreshold = 128 * 1024 * 1024;

} // namespace

void keepFreedPageMemory()
{
    mallopt(M_MMAP_THRESHOLD, kMapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

} // namespace tramidoc
