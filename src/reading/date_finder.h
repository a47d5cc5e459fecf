#pragma once

#include "raster/page_words.h"
#include "reading/proposals.h"

#include <QDate>

#include <optional>

namespace tramidoc {

// A document's date as found, with where it was read.
struct FoundDate {
    QDate date;
    ProposalEvidence evidence;
};

// The document's date on a page, in the forms documents write it: numeric day, month and year
// in either order with a four- or two-digit year (15/03/2024, 15.03.24, 03/15/2024), year first
// (2024-03-15), and month names or their abbreviations in Spanish, English, Portuguese, French,
// German, Dutch and Italian ("7. Mai 2014", "29 maart 2014", "05 MAR 2018", "Jan 1, 2022").
// The date its label names the document's (right of the label on its line, or below it in its
// column) comes first; then the first date of the page's upper half that no other label (due,
// order, delivery, printing...) claims. A numeric date whose day and month could be swapped is
// read in the order the page's other dates show, else the one of the page's language or of the
// issuer's country; else it gives nothing. Only dates from twenty years back up to today.
[[nodiscard]] std::optional<FoundDate> findDocumentDate(const PageWords& page,
                                                        std::optional<int> issuerCountry = {});

} // namespace tramidoc
