#pragma once

#include <QString>

#include <optional>

namespace tramidoc {

// The country of origin or of the issuer, as its country code: the country named right after
// a label ("País de origen", "Country of origin", "Origen", "Made in", "País", "Country"...) by
// its name or its ISO code; without such a label, the one country the text names, when it
// names only one. Nothing when labels disagree or several countries are named unlabelled.
[[nodiscard]] std::optional<int> findCountry(const QString& text);

} // namespace tramidoc
