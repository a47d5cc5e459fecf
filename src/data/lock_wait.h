#pragma once

namespace tramidoc::lock_wait {

inline constexpr int kDefaultSeconds = 30;

// Seconds a statement on a file database waits for another process's write to end before it
// gives up with "database is locked": the setting "BASEDATOS" / "ESPERA_BLOQUEO", 0 for no
// wait; empty or not a number gives the default.
int seconds();

} // namespace tramidoc::lock_wait
