#pragma once

#include "ui/shared/command_guard.h"

#include <QObject>

#include <functional>
#include <type_traits>

namespace tramidoc::ui {

namespace detail {

// Calls a command slot with the signal's arguments when it takes them, with none otherwise.
template <typename Receiver, typename Slot, typename... Args>
void callCommand(Receiver* receiver, const Slot& slot, const Args&... args)
{
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        if constexpr (std::is_invocable_v<const Slot&, Receiver*, const Args&...>) {
            std::invoke(slot, receiver, args...);
        } else {
            std::invoke(slot, receiver);
        }
    } else if constexpr (std::is_invocable_v<const Slot&, const Args&...>) {
        std::invoke(slot, args...);
    } else {
        std::invoke(slot);
    }
}

} // namespace detail

// Connects a signal to a command: `slot` (a member of `receiver`, or a callable that lives as
// long as it) runs through the command guard, so an error it raises is shown and goes no further.
// The connection ends with `receiver`.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectCommand(const Sender* sender, Signal signal, Receiver* receiver,
                                       Slot slot)
{
    return QObject::connect(sender, signal, receiver,
                            [receiver, slot](const auto&... args) -> void {
                                runCommand([&] { detail::callCommand(receiver, slot, args...); });
                            });
}

} // namespace tramidoc::ui
