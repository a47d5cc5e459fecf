#pragma once

#include <QByteArray>
#include <QString>

namespace tramidoc {

// The key of the intake's record of what it imported (`ImportedFiles`): the SHA-256 of a file's
// content, in lower-case hexadecimal.
[[nodiscard]] QString contentDigest(const QByteArray& content);

} // namespace tramidoc
