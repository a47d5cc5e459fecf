#pragma once

#include <QString>

namespace tramidoc {

// The text in upper case without accents, one character for each of the original's, so that a
// position found in the folded text is the same position in the read text.
[[nodiscard]] QString foldedForMatching(const QString& text);

} // namespace tramidoc
