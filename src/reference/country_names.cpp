/*
 * Gathers the names by which a document may call each country, from a tab-separated resource, Qt's
 * territory names and a fixed list of extra ones. The alpha-2 code links the three sources. The
 * list is built on the first call of countryNames() and kept for the rest of the run.
 */
#include "reference/country_names.h"

#include "common/error.h"

#include <QFile>
#include <QHash>
#include <QLocale>

namespace tramidoc {

namespace {

// Names documents use that neither the table nor the English name gives.
const QHash<QString, QStringList>& otherNames()
{
    // Looked up with the code exactly as the table gives it: a key in other letters or case adds
    // no names and raises no error.
    static const QHash<QString, QStringList> names{
        {QStringLiteral("US"),
         {QStringLiteral("Estados Unidos de América"), QStringLiteral("EE.UU."),
          QStringLiteral("United States of America"), QStringLiteral("U.S.A.")}},
        {QStringLiteral("GB"),
         {QStringLiteral("Gran Bretaña"), QStringLiteral("Great Britain"),
          QStringLiteral("Inglaterra"), QStringLiteral("England")}},
        {QStringLiteral("NL"), {QStringLiteral("Holanda"), QStringLiteral("Holland")}},
        {QStringLiteral("CN"),
         {QStringLiteral("República Popular China"), QStringLiteral("P.R. China"),
          QStringLiteral("People's Republic of China")}},
        {QStringLiteral("KR"), {QStringLiteral("Corea del Sur"), QStringLiteral("South Korea")}},
        {QStringLiteral("BR"), {QStringLiteral("Brazil")}},
    };
    return names;
}

// The first spelling of a name stays and later ones differing only in case are dropped. Accents do
// count as a difference.
void addName(QStringList& names, QString name)
{
    name = name.simplified();
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) {
        names << name;
    }
}

std::vector<CountryNames> readCountries()
{
    QFile file(QStringLiteral(":/reference/paises.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Falta la tabla de referencia paises.tsv"));
    }
    std::vector<CountryNames> all;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QStringList columns = line.split(QLatin1Char('\t'));
        // Also passes over the empty piece left after a final line break.
        if (line.startsWith(QLatin1Char('#')) || columns.size() < 4) {
            continue;
        }
        CountryNames country{.codigo = columns.at(0).toInt(),
                             .nombres = {},
                             .alfa2 = columns.at(2).trimmed(),
                             .alfa3 = columns.at(3).trimmed()};
        const QString& spanish = columns.at(1);
        addName(country.nombres, spanish);
        // "Bolivia (Estado Plurinacional de)", "Corea, República de": the name before its
        // qualification is how pages write it.
        addName(country.nombres, spanish.section(QLatin1Char('('), 0, 0));
        // section() returns the whole text when the separator is absent, and addName() then drops
        // the repeat. "Corea, República de" gives itself and "Corea".
        addName(country.nombres, spanish.section(QLatin1Char(','), 0, 0));
        const QLocale::Territory territory = QLocale::codeToTerritory(country.alfa2);
        // A code Qt does not know comes back as AnyTerritory, whose name would not be the
        // country's.
        if (territory != QLocale::AnyTerritory) {
            addName(country.nombres, QLocale::territoryToString(territory));
        }
        for (const QString& name : otherNames().value(country.alfa2)) {
            addName(country.nombres, name);
        }
        all.push_back(std::move(country));
    }
    return all;
}

} // namespace

const std::vector<CountryNames>& countryNames()
{
    // If reading throws, the static stays uninitialised and the next call tries again.
    static const std::vector<CountryNames> countries = readCountries();
    return countries;
}

} // namespace tramidoc
