/*
 * Kills the process at a named point.
 */
#include "common/fault_point.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>

namespace tramidoc {

void faultPoint([[maybe_unused]] const char* name)
{
#ifdef TRAMIDOC_FAULT_POINTS
    // SIGKILL can't be handled, so no destructor or buffer flush runs.
    if (qgetenv("TRAMIDOC_FAULT_POINT") == name) {
        std::raise(SIGKILL);
    }
#endif
}

} // namespace tramidoc
