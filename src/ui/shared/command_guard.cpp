/*
 * Turns whatever a command throws into one error box and a false answer; an Error reaches
 * forPerson whole, other standard exceptions only as their what() text in the local 8-bit
 * encoding.
 */
#include "ui/shared/command_guard.h"

#include "common/error.h"
#include "common/notifier.h"
#include "data/engine_messages.h"

#include <exception>

namespace tramidoc::ui {

bool runCommand(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const Error& e) {
        mensaje_error(engine_messages::forPerson(e));
    } catch (const std::exception& e) {
        mensaje_error(engine_messages::forPerson(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        mensaje_error(QStringLiteral("Error inesperado"));
    }
    return false;
}

} // namespace tramidoc::ui
