#include "app/error_guard.h"

#include "common/error.h"
#include "common/notifier.h"

#include <exception>

namespace tramidoc::app {

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    runShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool runShowingErrors(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const Error& e) {
        mensaje_error(e.message());
    } catch (const std::exception& e) {
        mensaje_error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        mensaje_error(QStringLiteral("Error inesperado"));
    }
    return false;
}

} // namespace tramidoc::app
