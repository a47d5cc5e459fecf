#pragma once

namespace tramidoc::query_timeout {

inline constexpr int kDefaultSeconds = 120;

// Seconds a statement may run before its driver cancels it: the setting "BASEDATOS" /
// "TIMEOUT_CONSULTA", 0 for no limit; empty or not a number gives the default.
int seconds();

} // namespace tramidoc::query_timeout
