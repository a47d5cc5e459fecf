#pragma once

#include "raster/page_words.h"
#include "reading/proposals.h"

#include <QString>

#include <optional>
#include <vector>

namespace tramidoc {

// The scanned document type the read text names: the type whose phrase (the shipped
// document type words) comes first, a phrase followed by a number label counting only near the
// top, where it is the title ("FACTURA N° 12") rather than a reference to another document.
// Nothing when no phrase is found.
[[nodiscard]] std::optional<int> findDocumentType(const QString& text);

// A type found on a page, with the words that named it.
struct FoundType {
    int codigo = 0;
    ProposalEvidence evidence;
};

// The scanned document type a page names: the highest phrase of a type on the page (the shipped
// document type words, in the languages documents are written in, read with a letter wrong at
// most), a phrase followed by a number label counting only among the first lines, where it is
// the title ("FACTURE N° 12") rather than a reference to another document.
[[nodiscard]] std::optional<FoundType> findDocumentType(const PageWords& page);

// The folded phrases of each type, longest first: what names a type on a page.
struct TypeName {
    int codigo;
    QString phrase;
};
[[nodiscard]] const std::vector<TypeName>& typeNames();

// Where the phrases of a type other than `tipo` (any type when `tipo` is 0) occur in `line`,
// folded: a number label after them introduces that other document's number.
[[nodiscard]] bool namesOtherType(const QString& foldedLine, int tipo);
// Whether `foldedLine` holds a phrase of type `tipo`.
[[nodiscard]] bool namesType(const QString& foldedLine, int tipo);

} // namespace tramidoc
