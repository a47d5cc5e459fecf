#pragma once

#include <functional>

namespace tramidoc::ui {

// Runs `work` on a thread of its own while this thread goes on serving its events, so the
// windows keep painting; returns once it has ended and raises what it raised. The work starts
// from the event loop, so events already queued (a cancel) are served before it.
void runAside(const std::function<void()>& work);

} // namespace tramidoc::ui
