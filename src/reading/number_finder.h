#pragma once

#include <QString>

#include <optional>

namespace tramidoc {

// The document's number: the value right after a number label ("N°", "Nro.", "No.", "Número",
// "Invoice No." and the like) on the same line. A label after the name of the document's own
// type (`tipo`, 0 when not known) comes first, then a label standing alone; one after another
// type's name (the invoice a packing list refers to) or after another reference (telephone,
// tax id, order, container, page...) is not the document's. A value holds a digit and no space;
// one with an O beside a digit (a zero as often) gives no proposal.
[[nodiscard]] std::optional<QString> findDocumentNumber(const QString& text, int tipo);

} // namespace tramidoc
