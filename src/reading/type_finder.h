#pragma once

#include "raster/page_words.h"
#include "reading/proposals.h"

#include <QString>

#include <optional>
#include <vector>

namespace tramidoc {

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

} // namespace tramidoc
