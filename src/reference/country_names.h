#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tramidoc {

// The ways a page names a country: its Spanish name as the country table ships it (and that
// name without its qualifying part), its English name, common short forms, its ISO codes.
struct CountryNames {
    int codigo = 0;
    QStringList nombres;
    QString alfa2;
    QString alfa3;
};

// Every country of the shipped table.
[[nodiscard]] const std::vector<CountryNames>& countryNames();

} // namespace tramidoc
