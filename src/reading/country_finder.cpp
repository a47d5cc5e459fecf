/*
 * Works out a page's country from its words, going from the surest sign to the weakest. Labels of
 * origin or country decide first, and end the search even when they disagree. Otherwise the lines
 * and the VAT labels outside other parties' blocks add weighted evidence per country, with a
 * second set of hints used when there is no evidence at all. The names, codes, prefixes, cities
 * and label phrases come from one table, built at the first search and shared by later ones. Words
 * are handled throughout as indexes into the page's word list, which is how blocks, boxes and
 * confidences are tied together.
 */
#include "reading/country_finder.h"

#include "reading/page_labels.h"
#include "reading/text_folding.h"
#include "reference/country_names.h"
#include "reference/reading_labels.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <vector>

namespace tramidoc {

namespace {

// Names shorter than this are not looked for without a label: too many words are one.
constexpr qsizetype kShortestFreeName = 4;
// Nor cities shorter than this.
constexpr qsizetype kShortestCity = 5;
// A block below its label: this many lines at most.
constexpr int kBlockLines = 8;
// What the issuer's own block or a VAT number says counts for more than a name elsewhere.
constexpr int kStrongEvidence = 2;

const QString kTable = QStringLiteral("etiquetas_pais.tsv");
const QString kNames = QStringLiteral("nombres_paises.tsv");

// A name kept for matching, which belongs to one country. The count of letters leaves out the
// spaces between tokens: tokens of 6 and 5 characters give 11.
struct Name {
    QStringList tokens;
    int codigo;
    qsizetype letters;
};

// The lookup tables of the search, not changed once built. byFirstToken holds positions in names,
// so names must not be reordered or shortened after it is filled.
struct Countries {
    std::vector<Name> names;
    QHash<QString, std::vector<size_t>> byFirstToken; // longest names first
    QHash<QString, int> codes;                        // alpha-2 and alpha-3
    QHash<QString, int> alpha2;
    QHash<QString, int> callingCodes; // the digits after "+", of codes only one country has
    QHash<QString, int> cities;       // folded, the time-zone database's, of one country each
    std::vector<LabelPhrase> phrases;
};

Countries build()
{
    Countries countries;
    // Owners are gathered from all countries before a name or city is kept, as the clash that
    // rules it out may come from a later country. They are sets, so one country spelling its name
    // alike in two languages is still one owner.
    QHash<QString, QSet<int>> owners;
    QHash<QString, QStringList> tokensOf;
    QHash<QString, QSet<int>> cityOwners;
    QStringList kinds{QStringLiteral("origen"), QStringLiteral("pais"),
                      QStringLiteral("otra_parte"), QStringLiteral("emisor"),
                      QStringLiteral("iva")};
    for (const CountryNames& country : countryNames()) {
        QStringList names = country.nombres;
        // The Spanish names come with the country; those of the other languages are read from the
        // names table under keys such as "FR:en".
        for (const QString& language : countryNameLanguages()) {
            names << readingLabels(kNames, country.alfa2 + QLatin1Char(':') + language);
        }
        for (const QString& name : names) {
            const QStringList tokens = labelTokens(name);
            const QString key = tokens.join(QLatin1Char(' '));
            if (!tokens.isEmpty()) {
                owners[key].insert(country.codigo);
                tokensOf.insert(key, tokens);
            }
        }
        countries.codes.insert(country.alfa2, country.codigo);
        countries.codes.insert(country.alfa3, country.codigo);
        countries.alpha2.insert(country.alfa2, country.codigo);
        kinds << QStringLiteral("pista:") + country.alfa2;
        // "Asia/Kuala_Lumpur": a zone's city names a country's main cities.
        const QLocale::Territory territory = QLocale::codeToTerritory(country.alfa2);
        // Qt answers AnyTerritory for a code it does not know, and such a country gets no cities.
        if (territory != QLocale::AnyTerritory && territory != QLocale::Antarctica) {
            for (const QByteArray& zone : QTimeZone::availableTimeZoneIds(territory)) {
                const QList<QByteArray> parts = zone.split('/');
                // Just zones of the form region and city are used: "America/Argentina/Ushuaia"
                // splits into three parts and is passed over.
                if (parts.size() == 2 && parts.front() != "Etc") {
                    const QString city =
                        labelTokens(QString::fromLatin1(parts.back())
                                        .replace(QLatin1Char('_'), QLatin1Char(' ')))
                            .join(QLatin1Char(' '));
                    cityOwners[city].insert(country.codigo);
                }
            }
        }
        for (QString prefix : readingLabels(kTable, QStringLiteral("prefijo:") + country.alfa2)) {
            countries.callingCodes.insert(prefix.remove(QLatin1Char('+')), country.codigo);
        }
    }
    // A city in the zones of two countries tells neither, and a short one is too easily another
    // word: "Lima", with 4 characters, is under the 5 required.
    for (auto it = cityOwners.cbegin(); it != cityOwners.cend(); ++it) {
        if (it.value().size() == 1 && it.key().size() >= kShortestCity) {
            countries.cities.insert(it.key(), *it.value().cbegin());
        }
    }
    // Greece's VAT numbers begin with EL.
    countries.alpha2.insert(QStringLiteral("EL"), countries.alpha2.value(QStringLiteral("GR")));
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        // "Corea" names two countries: it names neither.
        if (it.value().size() == 1) {
            const QStringList& tokens = tokensOf.value(it.key());
            countries.names.push_back(
                {tokens, *it.value().cbegin(), tokens.join(QString()).size()});
        }
    }
    // More tokens go first, so that "Guinea Ecuatorial" is tried before "Guinea". Equal lengths
    // are ordered by their tokens because the hash the names come from has no fixed order.
    std::sort(countries.names.begin(), countries.names.end(), [](const Name& a, const Name& b) {
        return a.tokens.size() != b.tokens.size() ? a.tokens.size() > b.tokens.size()
                                                  : a.tokens < b.tokens;
    });
    // Must follow the sort: positions are added in rising order, so each list keeps the longest
    // names first, as nameAt needs. No name is without tokens here, which makes front() valid.
    for (size_t i = 0; i < countries.names.size(); ++i) {
        countries.byFirstToken[countries.names.at(i).tokens.front()].push_back(i);
    }
    countries.phrases = labelPhrases(kTable, kinds);
    return countries;
}

const Countries& countries()
{
    // Built on the first call and kept until the program ends, so the pointers into names that
    // nameAt returns stay valid.
    static const Countries all = build();
    return all;
}

// A line's tokens with the word each comes from.
struct LineTokens {
    QStringList tokens;
    std::vector<int> words;
};

LineTokens tokensOfWords(const PageWords& page, const std::vector<int>& words)
{
    LineTokens line;
    for (int word : words) {
        // A word may give several tokens or none. Its index is repeated for each token, which
        // keeps both lists the same length: if word 7 gives two tokens, words receives 7 twice.
        for (const QString& token : labelTokens(page.words.at(static_cast<size_t>(word)).text)) {
            line.tokens << token;
            line.words.push_back(word);
        }
    }
    return line;
}

// The country name that begins at token `at`, if any, and how many tokens it takes.
std::optional<std::pair<const Name*, int>> nameAt(const QStringList& tokens, qsizetype at)
{
    const Countries& all = countries();
    // The position must be inside the tokens; callers see to that before calling.
    const auto found = all.byFirstToken.constFind(tokens.at(at));
    if (found == all.byFirstToken.cend()) {
        return std::nullopt;
    }
    // The first name that fits is the longest one, because of the order build gives the list. The
    // length is checked first so that a name running past the last token is not compared.
    for (const size_t index : *found) {
        const Name& name = all.names.at(index);
        if (at + name.tokens.size() <= tokens.size() &&
            tokens.mid(at, name.tokens.size()) == name.tokens) {
            return std::make_pair(&name, static_cast<int>(name.tokens.size()));
        }
    }
    return std::nullopt;
}

// The country that the words after a label begin with: a name, or a code standing alone or
// before a comma ("DE" in "País de destino" is no Germany).
std::optional<int> countryAfter(const PageWords& page, const std::vector<int>& words)
{
    if (words.empty()) {
        return std::nullopt;
    }
    const LineTokens line = tokensOfWords(page, words);
    if (!line.tokens.isEmpty()) {
        // The name must begin at the first token; one further along the cell is not taken.
        if (const auto name = nameAt(line.tokens, 0)) {
            return name->first->codigo;
        }
    }
    // The text is put together again from the words, as the pattern below needs the marks and
    // spaces between them.
    QString after;
    for (int word : words) {
        after += (after.isEmpty() ? QString() : QStringLiteral(" ")) +
                 foldedForMatching(page.words.at(static_cast<size_t>(word)).text);
    }
    // "DE" and "DE, 10115" give DE; "DE DESTINO" gives nothing, since after the space come more
    // letters.
    static const QRegularExpression code(QStringLiteral("^([A-Z]{2,3})(?:[,;)/|]|[^A-Z0-9]*$)"));
    const QRegularExpressionMatch iso = code.match(after);
    if (iso.hasMatch() && countries().codes.contains(iso.captured(1))) {
        return countries().codes.value(iso.captured(1));
    }
    return std::nullopt;
}

// Both kinds end a block, so the issuer's block stops at a customer's label and a customer's at
// the issuer's.
bool isPartyLabel(const PageLabel& label)
{
    return label.kind == QStringLiteral("otra_parte") || label.kind == QStringLiteral("emisor");
}

// The words of the nearest cell right of a label.
WordGroup wordsRightOf(const PageWords& page, const PageLabel& label)
{
    const std::vector<WordGroup> right = valueGroupsRightOf(page, label);
    return right.empty() ? WordGroup{} : right.front();
}

// The words of the block a party label heads: right of it on its line, and the lines below in
// its column until a gap or another party's label.
QSet<int> blockOf(const PageWords& page, const std::vector<PageLabel>& labels,
                  const PageLabel& label)
{
    // The label itself is told apart by its address, so it must be an element of labels and not a
    // copy; a copy would find its own words and could end its block at once.
    const auto party = [&](int word) {
        return std::ranges::any_of(labels, [&](const PageLabel& other) {
            return &other != &label && isPartyLabel(other) &&
                   std::ranges::find(other.words, word) != other.words.end();
        });
    };
    QSet<int> block;
    // Two parties may head columns on the same line: the block stops at the cell holding the
    // other's label, and that cell is left out whole.
    for (const WordGroup& group : groupsRightOf(page, label.words)) {
        if (std::ranges::any_of(group, party)) {
            break;
        }
        for (const int word : group) {
            block.insert(word);
        }
    }
    for (const WordGroup& line : linesBelow(page, label.words, kBlockLines)) {
        if (std::ranges::any_of(line, party)) {
            break;
        }
        for (const int word : line) {
            block.insert(word);
        }
    }
    return block;
}

// What speaks for one country. A weight of 0 marks an entry not yet filled, which the adding in
// findCountry relies on.
struct Evidence {
    int weight = 0;
    QString label;
    QRect box;
    float confidence = 100;
};

FoundCountry foundOf(int codigo, const Evidence& evidence)
{
    return {codigo,
            {.label = evidence.label,
             .page = 0,
             .box = evidence.box,
             .pageSize = {},
             .confidence = evidence.confidence}};
}

} // namespace

// These codes form the keys of the names table, so they must be spelled as in its keys. Spanish is
// absent because those names come from the country list itself.
const QStringList& countryNameLanguages()
{
    static const QStringList languages{QStringLiteral("en"), QStringLiteral("pt"),
                                       QStringLiteral("fr"), QStringLiteral("de"),
                                       QStringLiteral("nl"), QStringLiteral("it")};
    return languages;
}

std::optional<FoundCountry> findCountry(const PageWords& page)
{
    const Countries& all = countries();
    const WordLines lines(page);
    const std::vector<PageLabel> labels = findLabels(page, all.phrases);
    // Both sets hold word indexes. A word that falls in both counts as the other party's, since
    // those words are dropped before the issuer's set is consulted.
    QSet<int> otherParty;
    QSet<int> issuer;
    for (const PageLabel& label : labels) {
        if (label.kind == QStringLiteral("otra_parte")) {
            otherParty.unite(blockOf(page, labels, label));
            // The label's own words are added as well, because blockOf collects what stands right
            // of it and below it.
            for (int word : label.words) {
                otherParty.insert(word);
            }
        } else if (label.kind == QStringLiteral("emisor")) {
            issuer.unite(blockOf(page, labels, label));
        }
    }
    // Joining starts from a null rectangle, which leaves the first word's box as it is.
    const auto boxOf = [&page](const std::vector<int>& words) {
        QRect box;
        for (int word : words) {
            box = box.united(page.words.at(static_cast<size_t>(word)).box);
        }
        return box;
    };
    // A reading is as sure as its least sure word: 96 and 71 give 71.
    const auto confidenceOf = [&page](const std::vector<int>& words) {
        float least = 100;
        for (int word : words) {
            least = std::min(least, page.words.at(static_cast<size_t>(word)).confidence);
        }
        return least;
    };

    // The origin a label names, and the country a country label names outside other parties'.
    std::map<int, Evidence> labelled;
    for (const PageLabel& label : labels) {
        const bool origin = label.kind == QStringLiteral("origen");
        // An origin label counts wherever it stands, even in a customer's block, as it speaks of
        // the goods. A plain country label there would give the customer's country.
        if (!origin &&
            !(label.kind == QStringLiteral("pais") && !otherParty.contains(label.words.front()))) {
            continue;
        }
        const WordGroup right = wordsRightOf(page, label);
        if (const auto found = countryAfter(page, right)) {
            // emplace keeps the first evidence when several labels name the same country, and the
            // box covers the whole cell read.
            labelled.emplace(*found, Evidence{1, label.text, boxOf(right), confidenceOf(right)});
        }
    }
    // Labels that agree make one entry. With two countries the search ends below without an
    // answer, rather than let weaker signs settle what the labels dispute.
    if (labelled.size() == 1) {
        return foundOf(labelled.cbegin()->first, labelled.cbegin()->second);
    }
    if (!labelled.empty()) {
        return std::nullopt;
    }

    // The issuer's evidence: what the page says outside other parties' blocks.
    std::map<int, Evidence> evidence;
    std::map<int, Evidence> hints;
    // Weights add up, while label, box and confidence stay those of the first find: an issuer's
    // name of weight 2 and then a telephone prefix of weight 1 give 3, shown at the name.
    const auto add = [](std::map<int, Evidence>& into, int codigo, const Evidence& found) {
        Evidence& sum = into[codigo];
        if (sum.weight == 0) {
            sum = found;
        } else {
            sum.weight += found.weight;
        }
    };
    for (const std::vector<int>& line : lines.lines()) {
        // Other parties' words go first, so that where issuer and customer share a line, the
        // issuer's last word counts as the end of it.
        std::vector<int> words;
        std::copy_if(line.cbegin(), line.cend(), std::back_inserter(words),
                     [&otherParty](int word) { return !otherParty.contains(word); });
        const LineTokens tokens = tokensOfWords(page, words);
        // A name stands where an address puts it, closing its line (a postal code aside): "table
        // de réunion" names no country.
        static const QRegularExpression postalCode(QStringLiteral("^[0-9]{4,6}(?:-[0-9]{4})?,?$"));
        qsizetype end = tokens.tokens.size();
        if (!words.empty() &&
            postalCode.match(page.words.at(static_cast<size_t>(words.back())).text).hasMatch()) {
            // The postal code is taken off by the number of tokens it gives, which need not be
            // one. "Deutschland 10115" has 2 tokens and ends at 1.
            end -= labelTokens(page.words.at(static_cast<size_t>(words.back())).text).size();
        }
        // Starts are tried from the left, so the longest name closing the line is met first.
        for (qsizetype at = 0; at < end; ++at) {
            const auto name = nameAt(tokens.tokens, at);
            if (!name || at + name->second != end) {
                continue;
            }
            // A word that gave two tokens appears twice here, which changes neither the joined box
            // nor the least confidence.
            const std::vector<int> nameWords(tokens.words.cbegin() + at,
                                             tokens.words.cbegin() + at + name->second);
            // A country's name is written with a capital; "réunion" is a meeting.
            const QString& firstWord = page.words.at(static_cast<size_t>(nameWords.front())).text;
            // Marks before the name, as in "(Francia)", are stepped over to find the letter whose
            // case matters.
            const qsizetype firstLetter =
                firstWord.indexOf(QRegularExpression(QStringLiteral("\\p{L}")));
            if (name->first->letters >= kShortestFreeName && firstLetter >= 0 &&
                firstWord.at(firstLetter).isUpper()) {
                const bool own = issuer.contains(nameWords.front());
                add(evidence, name->first->codigo,
                    {own ? kStrongEvidence : 1, QString(), boxOf(nameWords),
                     confidenceOf(nameWords)});
            }
            // Stops even when the name failed the tests above, so that its tail is not taken for
            // another country: "Papua New Guinea" never counts as "Guinea".
            break;
        }
        // An international telephone prefix: "+49 30 1234", "(+60)3-1234". Country codes are
        // prefixes of no other, so the first that is one is the one.
        for (const int word : words) {
            static const QRegularExpression phone(QStringLiteral("^\\(?\\+([0-9]{1,3})"));
            const ReadWord& read = page.words.at(static_cast<size_t>(word));
            const QRegularExpressionMatch match = phone.match(read.text);
            // Tries one digit, then two, then three: "+4930" looks up 4, then 49. A code missing
            // from the table adds nothing.
            for (qsizetype length = 1; match.hasMatch() && length <= match.capturedLength(1);
                 ++length) {
                const auto code = all.callingCodes.constFind(match.captured(1).left(length));
                if (code != all.callingCodes.cend()) {
                    add(evidence, *code, {1, QString(), read.box, read.confidence});
                    break;
                }
            }
        }
        // A main city beside its postal code ("53200, KUALA LUMPUR"), a hint.
        for (size_t w = 0; w + 1 < words.size(); ++w) {
            static const QRegularExpression postal(QStringLiteral("^[0-9]{4,6},?$"));
            if (!postal.match(page.words.at(static_cast<size_t>(words.at(w))).text).hasMatch()) {
                continue;
            }
            QStringList after;
            // One word is tried before two: after "53200,", "KUALA" is no city and "KUALA LUMPUR"
            // is.
            for (size_t c = w + 1; c < words.size() && c <= w + 2; ++c) {
                after << labelTokens(page.words.at(static_cast<size_t>(words.at(c))).text);
                const auto city = all.cities.constFind(after.join(QLatin1Char(' ')));
                if (city != all.cities.cend()) {
                    const std::vector<int> cityWords(
                        words.cbegin() + static_cast<std::ptrdiff_t>(w) + 1,
                        words.cbegin() + static_cast<std::ptrdiff_t>(c) + 1);
                    add(hints, *city, {1, QString(), boxOf(cityWords), confidenceOf(cityWords)});
                    break;
                }
            }
        }
        // An ISO code closing an address line, after a comma or a postal code.
        if (words.size() >= 2) {
            const ReadWord& last = page.words.at(static_cast<size_t>(words.back()));
            const QString before =
                page.words.at(static_cast<size_t>(words.at(words.size() - 2))).text;
            // The text is matched as printed, not folded, so a lower-case "us" or "no" is not
            // taken for a code. In "28001 ES" the code counts; in "made in US" it does not, as
            // "in" is neither a postal code nor ends in a comma.
            static const QRegularExpression code(QStringLiteral("^[A-Z]{2,3}$"));
            if (code.match(last.text).hasMatch() && all.codes.contains(last.text) &&
                (before.endsWith(QLatin1Char(',')) || postalCode.match(before).hasMatch())) {
                add(evidence, all.codes.value(last.text),
                    {1, QString(), last.box, last.confidence});
            }
        }
    }
    for (const PageLabel& label : labels) {
        // A VAT number or hint in another party's block speaks for that party, not for the issuer.
        if (otherParty.contains(label.words.front())) {
            continue;
        }
        if (label.kind == QStringLiteral("iva")) {
            // The number beside its label, its country's code first: "FR 12 345678901" too.
            const WordGroup right = wordsRightOf(page, label);
            QString number;
            std::vector<int> numberWords;
            for (int word : right) {
                // Once the country's two letters are in, a further word must begin with a digit to
                // belong to the number: after "DE123456789", a word such as "Fecha" ends it.
                if (number.size() >= 2 &&
                    !page.words.at(static_cast<size_t>(word)).text.front().isDigit()) {
                    break;
                }
                number += foldedForMatching(page.words.at(static_cast<size_t>(word)).text);
                numberWords.push_back(word);
            }
            // Separators are dropped before matching: "ESB-12.345.678" becomes "ESB12345678",
            // which is ES and nine more characters.
            number.remove(QRegularExpression(QStringLiteral("[^A-Z0-9]")));
            static const QRegularExpression vat(QStringLiteral("^([A-Z]{2})[0-9A-Z]{8,13}$"));
            const QRegularExpressionMatch match = vat.match(number);
            // The digits are counted because a plain word can fit the pattern: "COMUNICACION" is a
            // valid code, CO, and ten letters, but has no digit.
            if (match.hasMatch() &&
                number.count(QRegularExpression(QStringLiteral("[0-9]"))) >= 6 &&
                all.alpha2.contains(match.captured(1))) {
                add(evidence, all.alpha2.value(match.captured(1)),
                    {kStrongEvidence, label.text, boxOf(numberWords), confidenceOf(numberWords)});
            }
        } else if (label.kind.startsWith(QStringLiteral("pista:"))) {
            // The kind carries the country's code after the six characters of "pista:".
            const int codigo = all.alpha2.value(label.kind.mid(6));
            add(hints, codigo, {1, label.text, label.box, confidenceOf(label.words)});
        }
    }
    // A single piece of evidence sets all the hints aside, however many they are.
    const std::map<int, Evidence>& chosen = evidence.empty() ? hints : evidence;
    int best = 0;
    int bestWeight = 0;
    bool tie = false;
    // One pass finds the heaviest country and whether it stands alone. A heavier one clears an
    // earlier tie: weights 2, 2 and 3 end with the third and no tie, while 3, 2 and 3 end in one.
    for (const auto& [codigo, found] : chosen) {
        if (found.weight > bestWeight) {
            best = codigo;
            bestWeight = found.weight;
            tie = false;
        } else if (found.weight == bestWeight) {
            tie = true;
        }
    }
    // The best weight stays 0 when neither evidence nor hints were found.
    if (bestWeight == 0 || tie) {
        return std::nullopt;
    }
    return foundOf(best, chosen.at(best));
}

} // namespace tramidoc
