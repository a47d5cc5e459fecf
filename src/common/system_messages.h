#pragma once

#include <QString>

#include <optional>

namespace tramidoc::system_messages {

// What the person can do about system error `code` (an errno value), as a clause that reads
// after a colon; nullopt for the errors that are not common enough to have one.
std::optional<QString> sentence(int code);

// `text` with each system error text it holds, as the system writes it (strerror in the
// running language), replaced by its sentence; the rest is left as it is.
QString translated(const QString& text);

// Whether a system error of `code` means that the disk has no room for what was written: full,
// over its quota, or over the file size the process may write.
bool isNoSpace(int code);

} // namespace tramidoc::system_messages
