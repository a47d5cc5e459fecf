#pragma once

#include <QIcon>
#include <QString>

namespace tramidoc::ui {

// The two icon sizes of the setting CONFIGURACION/ICONOS: 0 "Medianos", 1 "Pequeños".
enum class IconSize { Medianos = 0, Pequenos = 1 };

[[nodiscard]] int iconPixels(IconSize size);

// The tree's picture by its number (the root's 7, each folder's `icono`).
[[nodiscard]] QIcon treePicture(int number);

} // namespace tramidoc::ui
