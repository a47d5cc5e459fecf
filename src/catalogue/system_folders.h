#pragma once

namespace tramidoc {

// The five system folders every catalogue holds, by their fixed ids.
enum class SystemFolder {
    Pendientes = 1,
    Enviadas = 2,
    Rechazadas = 3,
    Numeradas = 4,
    Busqueda = 5
};

// The folder's id, as SCAN0003 and the folder commands take it.
[[nodiscard]] constexpr int folderId(SystemFolder folder)
{
    return static_cast<int>(folder);
}

} // namespace tramidoc
