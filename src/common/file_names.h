#pragma once

#include <QByteArray>
#include <QString>

namespace tramidoc {

// A file name as the system gives it (bytes that need not be UTF-8) held in a QString without
// loss: each byte that is not part of valid UTF-8 becomes the lone surrogate U+DC00 + byte,
// which no valid UTF-8 decodes to, so that fileNameBytes gives back the very same bytes.
[[nodiscard]] QString fileNameFromBytes(const QByteArray& bytes);
// The bytes of a name or path made by fileNameFromBytes (or any ordinary text), for the system.
[[nodiscard]] QByteArray fileNameBytes(const QString& name);

// The name as a record keeps it: the bytes that were not UTF-8 as U+FFFD.
[[nodiscard]] QString readableFileName(const QString& name);
// The name as a log line or a message shows it: as readableFileName, and each control
// character (a line break, a tab, a line or paragraph separator, a direction override) escaped
// ("\n", "\t", "\x1b", "\u202e"), so that a name never breaks or forges a line.
[[nodiscard]] QString shownFileName(const QString& name);

} // namespace tramidoc
