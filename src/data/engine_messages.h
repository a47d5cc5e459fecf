#pragma once

#include <QString>

#include <optional>

namespace tramidoc {
class Error;
}

namespace tramidoc::engine_messages {

// The Spanish sentence, naming what the person can do, for one engine diagnostic
// ("57P01: FATAL: terminating connection…", "HY000: database is locked"); nullopt when it is
// not one of the common ones.
std::optional<QString> sentence(const QString& diagnostic);

// Why a connection was refused, from the engine's diagnostics (one "STATE: text" a line): the
// sentence of the first one known, else the engine's SQLSTATE in a sentence of its own.
QString connectionFailure(const QString& diagnostics);

// An error's text as the person reads it: each run of engine diagnostics (lines "STATE: text",
// the first after the program's own words) becomes the sentence of its first known line, and
// the system's texts ("Permission denied") theirs; the program's own words stay. The lines
// that were replaced go to the log as they were.
QString forPerson(const QString& message);
// The same of an Error, whose detail goes to the log too.
QString forPerson(const Error& error);

// Writes what an engine or the system said to the log; nothing when it is empty.
void log(const QString& text);

} // namespace tramidoc::engine_messages
