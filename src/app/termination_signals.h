#pragma once

namespace tramidoc::app {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so that a session
// logout or a test's stop closes the windows (and saves what closing saves) instead of killing.
// `catchTerminationSignals` goes first in main, so that a signal that comes during start-up is
// kept; `quitOnTerminationSignals` then, once the application object exists, acts on it.
void catchTerminationSignals();
void quitOnTerminationSignals();

// The main event loop, which a signal that came during start-up (while a start-up message was
// shown, say) leaves unstarted; that signal also ends the message's own loop, which the
// application's quit would not, since the main loop is not running yet.
int execUntilTerminated();

} // namespace tramidoc::app
