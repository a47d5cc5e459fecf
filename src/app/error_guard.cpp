/*
 * Delivers each event inside `ui::runCommand`; when a handler raises, `handled` stays false.
 */
#include "app/error_guard.h"

#include "ui/shared/command_guard.h"

namespace tramidoc::app {

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    ui::runCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace tramidoc::app
