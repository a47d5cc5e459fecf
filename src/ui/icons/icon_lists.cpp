/*
 * Gives icon sizes in pixels and a folder picture from the icon theme.
 */
#include "ui/icons/icon_lists.h"

namespace tramidoc::ui {

int iconPixels(IconSize size)
{
    return size == IconSize::Pequenos ? 16 : 32;
}

QIcon treePicture(int number)
{
    Q_UNUSED(number);
    return QIcon::fromTheme(QStringLiteral("folder"));
}

} // namespace tramidoc::ui
