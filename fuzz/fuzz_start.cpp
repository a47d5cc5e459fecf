// Every target starts as the programs do: see fuzz_support.h.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    tramidoc::fuzz::startProcess();
    return 0;
}
