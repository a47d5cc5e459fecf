#pragma once

#include "raster/page_words.h"
#include "reading/proposals.h"

#include <QString>

#include <optional>

namespace tramidoc {

// A number found on a page, with its label and place.
struct FoundNumber {
    QString value;
    ProposalEvidence evidence;
};

// The document's number on a page: the word right of a number label on its line, or under it in
// its column (a table's header cell). A label is a number sign or word ("N°", "No.", "Nr.",
// "Número", "Number", "Nummer", as the reading leaves them: "N", "No", "N*") after the name of
// the document (its type `tipo`, 0 when not known, or a word such as "Document", "Receipt")
// or before it ("N° de facture"), a word that is one ("Rechnungsnr.", "Factuurnummer"), a
// sign that starts its line or cell, a sign after a word the tables do not know ("B/L No."),
// and last the title naming the type with its number ("INVOICE INV/2015/0001"), in that order.
// A sign beside another thing's name (tax, company, order, customer, telephone, address...,
// or another label's colon) or another type's is not the document's. A value holds a digit,
// three characters or more and no space; an O beside its digits is read as the zero it
// usually is where the value is digits after a short prefix, and gives no proposal elsewhere;
// a value read with little confidence gives none, nor does a number in an address ("N° 12,
// Calle...").
[[nodiscard]] std::optional<FoundNumber> findDocumentNumber(const PageWords& page, int tipo);

} // namespace tramidoc
