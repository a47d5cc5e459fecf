/*
 * Reads the statement time limit from the settings; "-5" or "30s" falls back to kDefaultSeconds,
 * while "0" is kept.
 */
#include "data/query_timeout.h"

#include "common/settings_store.h"

namespace tramidoc::query_timeout {

int seconds()
{
    bool ok = false;
    const int value = leo_ini({}, QStringLiteral("BASEDATOS"), QStringLiteral("TIMEOUT_CONSULTA"))
                          .trimmed()
                          .toInt(&ok);
    return ok && value >= 0 ? value : kDefaultSeconds;
}

} // namespace tramidoc::query_timeout
