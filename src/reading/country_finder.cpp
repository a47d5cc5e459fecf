#include "reading/country_finder.h"

#include "reading/text_folding.h"
#include "reference/country_names.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace tramidoc {

namespace {

// Names shorter than this are not looked for without a label: too many words are one.
constexpr qsizetype kShortestFreeName = 4;

struct Name {
    QString folded;
    int codigo;
};

struct Countries {
    // Longest first, so "Guinea Ecuatorial" is found before "Guinea".
    std::vector<Name> names;
    QHash<QString, int> codes;
    QRegularExpression anyName;
};

Countries build()
{
    Countries countries;
    QHash<QString, QSet<int>> owners;
    for (const CountryNames& country : countryNames()) {
        for (const QString& name : country.nombres) {
            owners[foldedForMatching(name)].insert(country.codigo);
        }
        countries.codes.insert(country.alfa2, country.codigo);
        countries.codes.insert(country.alfa3, country.codigo);
    }
    QStringList alternatives;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        // "Corea" names two countries: it names neither.
        if (it.value().size() == 1) {
            countries.names.push_back({it.key(), *it.value().cbegin()});
        }
    }
    std::sort(countries.names.begin(), countries.names.end(), [](const Name& a, const Name& b) {
        return a.folded.size() != b.folded.size() ? a.folded.size() > b.folded.size()
                                                  : a.folded < b.folded;
    });
    for (const Name& name : countries.names) {
        QString words = QRegularExpression::escape(name.folded);
        words.replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
        alternatives << words;
    }
    countries.anyName.setPattern(QStringLiteral("(?<![A-Z0-9])(?:") +
                                 alternatives.join(QLatin1Char('|')) +
                                 QStringLiteral(")(?![A-Z0-9])"));
    return countries;
}

const Countries& countries()
{
    static const Countries all = build();
    return all;
}

const QRegularExpression& label()
{
    static const QRegularExpression pattern(QStringLiteral(
        "(?<![A-Z])(?:PAIS\\s+DE\\s+ORIGEN|COUNTRY\\s+OF\\s+ORIGIN|PAIS\\s+EMISOR|"
        "PAIS\\s+DE\\s+PROCEDENCIA|PAIS\\s+DE\\s+EMISION|ORIGEN|ORIGIN|MADE\\s+IN|PRODUCT\\s+OF|"
        "FABRICADO\\s+EN|HECHO\\s+EN|PRODUCIDO\\s+EN|PAIS|COUNTRY)(?![A-Z])\\s*[:.\\-]?\\s*"));
    return pattern;
}

std::optional<int> codeOfName(const QString& name)
{
    const QString simplified = name.simplified();
    for (const Name& known : countries().names) {
        if (known.folded == simplified) {
            return known.codigo;
        }
    }
    return std::nullopt;
}

// The country that `after` (the folded text following a label) begins with.
std::optional<int> countryAt(const QString& after)
{
    const Countries& all = countries();
    const QRegularExpressionMatch named = all.anyName.match(
        after, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (named.hasMatch()) {
        return codeOfName(named.captured());
    }
    // A code stands alone after its label, marks of specks aside, or before a comma: "DE" in
    // "País de destino" is no Germany.
    static const QRegularExpression code(QStringLiteral("^([A-Z]{2,3})(?:[,;)/|]|[^A-Z0-9]*$)"));
    const QRegularExpressionMatch iso = code.match(after);
    if (iso.hasMatch() && all.codes.contains(iso.captured(1))) {
        return all.codes.value(iso.captured(1));
    }
    return std::nullopt;
}

} // namespace

std::optional<int> findCountry(const QString& text)
{
    const QString folded = foldedForMatching(text);
    QSet<int> labelled;
    for (const QString& line : folded.split(QLatin1Char('\n'))) {
        QRegularExpressionMatchIterator labels = label().globalMatch(line);
        while (labels.hasNext()) {
            const QRegularExpressionMatch match = labels.next();
            if (const auto found = countryAt(line.mid(match.capturedEnd()))) {
                labelled.insert(*found);
            }
        }
    }
    if (labelled.size() == 1) {
        return *labelled.cbegin();
    }
    if (!labelled.isEmpty()) {
        return std::nullopt;
    }
    // Without a label, the countries of lines that name no other party's.
    static const QRegularExpression otherParty(QStringLiteral(
        "(?<![A-Z])(?:DESTINO|DESTINATION|CONSIGNATARIO|CONSIGNEE|NOTIFY|COMPRADOR|BUYER|"
        "IMPORTADOR|IMPORTER|DESTINATARIO)(?![A-Z])"));
    QSet<int> named;
    for (const QString& line : folded.split(QLatin1Char('\n'))) {
        if (otherParty.match(line).hasMatch()) {
            continue;
        }
        QRegularExpressionMatchIterator names = countries().anyName.globalMatch(line);
        while (names.hasNext()) {
            const QString name = names.next().captured();
            if (name.size() >= kShortestFreeName) {
                if (const auto found = codeOfName(name)) {
                    named.insert(*found);
                }
            }
        }
    }
    if (named.size() == 1) {
        return *named.cbegin();
    }
    return std::nullopt;
}

} // namespace tramidoc
