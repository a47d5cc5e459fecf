/*
 * Looks the lock wait up in the settings on each call, keeping no copy.
 */
#include "data/lock_wait.h"

#include "common/settings_store.h"

namespace tramidoc::lock_wait {

int seconds()
{
    bool ok = false;
    const int value = leo_ini({}, QStringLiteral("BASEDATOS"), QStringLiteral("ESPERA_BLOQUEO"))
                          .trimmed()
                          .toInt(&ok);
    // A negative number also falls back: "-5" gives 30, while " 0 " stays 0.
    return ok && value >= 0 ? value : kDefaultSeconds;
}

} // namespace tramidoc::lock_wait
