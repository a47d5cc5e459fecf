#pragma once

#include "raster/page_words.h"
#include "reading/proposals.h"

#include <QStringList>

#include <optional>

namespace tramidoc {

// The languages of the country names the reading knows besides the Spanish ones.
[[nodiscard]] const QStringList& countryNameLanguages();

// A country as found, with where it was read.
struct FoundCountry {
    int codigo = 0;
    ProposalEvidence evidence;
};

// The country of origin or of the issuer on a page, as its country code. A country named after
// an origin label ("País de origen", "Country of origin", "Made in"...) by its name or ISO code
// comes first; without one, the issuer's: what the page says outside the blocks of other parties
// (bill-to, ship-to, consignee, buyer, customer and their equivalents): country names in
// Spanish, English, Portuguese, French, German, Dutch and Italian, an ISO code closing an
// address line ("..., WA 98109-5210, US"), a VAT number's country beside its label, an
// international telephone prefix of one country; and, where nothing else tells, a company form
// or currency only one country has ("Sdn Bhd", "RM") or a main city beside its postal code.
// Nothing when labels disagree or two countries have equal evidence.
[[nodiscard]] std::optional<FoundCountry> findCountry(const PageWords& page);

} // namespace tramidoc
