#pragma once

namespace tramidoc {

// Page rasters (4 MB for a gray A4 page at 200 dpi) are allocated and freed on several threads
// for every page captured; left to the allocator's defaults, each free hands the block back to
// the kernel, and each return costs every core a TLB flush. Keeping freed blocks for the next
// page takes a fifth off a PDF import's time. Called once, first thing in main.
void keepFreedPageMemory();

} // namespace tramidoc
