#pragma once

#include <QIcon>
#include <QString>

namespace tramidoc::ui {

// The two icon sizes of the setting CONFIGURACION/ICONOS: 0 "Medianos", 1 "Pequeños".
enum class IconSize { Medianos = 0, Pequenos = 1 };

[[nodiscard]] int iconPixels(IconSize size);

// The tree's picture by its number (the root's 7, each folder's `icono`: 0 for a user folder,
// the system folder's id for the five system folders).
[[nodiscard]] QIcon treePicture(int number);

// The pictures of the tool bar, the menus and the tabs.
enum class CommandIcon { Agregar, Escanear, Enviar, Web, Configuracion, Carpetas, Busqueda };
[[nodiscard]] QIcon commandIcon(CommandIcon command);

// The mark of a document filed with nobody looking.
[[nodiscard]] QIcon reviewIcon();

// The program's own picture: windows, the splash, the desktop entry.
[[nodiscard]] QIcon programIcon();
// The splash's holiday picture.
[[nodiscard]] QIcon holidayIcon();

} // namespace tramidoc::ui
