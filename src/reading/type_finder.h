#pragma once

#include <QString>

#include <optional>

namespace tramidoc {

// The scanned document type the read text names: the type whose phrase (the shipped
// document type words) comes first, a phrase followed by a number label counting only near the
// top, where it is the title ("FACTURA N° 12") rather than a reference to another document.
// Nothing when no phrase is found.
[[nodiscard]] std::optional<int> findDocumentType(const QString& text);

// Where the phrases of a type other than `tipo` (any type when `tipo` is 0) occur in `line`,
// folded: a number label after them introduces that other document's number.
[[nodiscard]] bool namesOtherType(const QString& foldedLine, int tipo);
// Whether `foldedLine` holds a phrase of type `tipo`.
[[nodiscard]] bool namesType(const QString& foldedLine, int tipo);

} // namespace tramidoc
