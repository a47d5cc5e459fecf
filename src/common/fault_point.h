#pragma once

namespace tramidoc {

// A moment the suites kill the process at, to show what a kill there leaves behind: in the test
// build the process ends at once (SIGKILL) when TRAMIDOC_FAULT_POINT names `name`; the release
// build reads no variable and does nothing.
void faultPoint(const char* name);

} // namespace tramidoc
