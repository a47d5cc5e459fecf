#pragma once

#include <functional>

namespace tramidoc::ui {

// Runs a command; an error it raises is shown in the standard error box and answers false, so a
// failing command never ends the program nor leaves a half-shown window behind.
bool runCommand(const std::function<void()>& command);

} // namespace tramidoc::ui
