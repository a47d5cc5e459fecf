#pragma once

namespace tramidoc::app {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so that a session
// logout or a test's stop closes the windows (and saves what closing saves) instead of killing.
// `catchTerminationSignals` goes first in main, so that a signal that comes during start-up is
// kept; `quitOnTerminationSignals` then, once the application object exists, acts on it.
void catchTerminationSignals();
void quitOnTerminationSignals();

} // namespace tramidoc::app
