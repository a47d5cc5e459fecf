#include "reading/number_finder.h"

#include "reading/text_folding.h"
#include "reading/type_finder.h"
#include "reading/word_layout.h"
#include "reference/reading_labels.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace tramidoc {

namespace {

// Below this confidence a value word's characters are not trusted.
constexpr float kValueConfidence = 50;

const QString kTable = QStringLiteral("etiquetas_numero.tsv");

struct Labels {
    QStringList numberWords; // cores of "NUMBER", "NUMERO", "NUMMER"
    QStringList unions;
    QStringList documents;
    QStringList compounds;
    QStringList others; // cores
};

const Labels& labels()
{
    static const Labels all = [] {
        Labels built;
        for (const QString& phrase : readingLabels(kTable, QStringLiteral("numero"))) {
            if (!isNumberSign(phrase)) {
                built.numberWords << wordCore(phrase);
            }
        }
        for (const QString& phrase : readingLabels(kTable, QStringLiteral("union"))) {
            built.unions << wordCore(phrase);
        }
        built.documents = readingLabels(kTable, QStringLiteral("documento"));
        built.compounds = readingLabels(kTable, QStringLiteral("compuesta"));
        for (const QString& phrase : readingLabels(kTable, QStringLiteral("otro"))) {
            built.others << wordCore(phrase);
        }
        return built;
    }();
    return all;
}

const ReadWord& wordAt(const PageWords& page, int index)
{
    return page.words.at(static_cast<std::size_t>(index));
}

QString foldedAt(const PageWords& page, int index)
{
    return foldedForMatching(wordAt(page, index).text);
}

bool onLine(const PageWords& page, int a, int b)
{
    const auto count = static_cast<int>(page.words.size());
    return a >= 0 && b >= 0 && a < count && b < count &&
           wordAt(page, a).block == wordAt(page, b).block &&
           wordAt(page, a).line == wordAt(page, b).line;
}

bool isSign(const QString& folded)
{
    return isNumberSign(folded) || labels().numberWords.contains(wordCore(folded));
}

// A sign as printed, with its mark: "N°", "No.", "#", "Number"; not the bare "N" or "No".
bool markedSign(const QString& folded)
{
    const QString core = wordCore(folded);
    return labels().numberWords.contains(core) || folded.size() > core.size();
}

bool isOther(const QString& folded)
{
    const QString core = wordCore(folded);
    return !core.isEmpty() && labels().others.contains(core);
}

// Who a phrase of words names: a type's code, kGeneric for the document itself.
constexpr int kGeneric = -1;

struct Named {
    int codigo = 0; // 0: nothing named
    int first = 0;
    int last = 0;
};

// The names of documents on the page by the word they end at, and by the one they start at.
struct Names {
    std::map<int, Named> byLast;
    std::map<int, Named> byFirst;
};

Names namesOn(const PageWords& page)
{
    Names names;
    const auto keep = [&](int codigo, const PhraseMatch& match) {
        // A tail ("Rechnung#12") is read as the sign's.
        if (match.tailFrom >= 0) {
            return;
        }
        const Named named{codigo, match.words.front(), match.words.back()};
        const auto longer = [&](std::map<int, Named>& map, int key) {
            auto found = map.find(key);
            if (found == map.end() ||
                found->second.last - found->second.first < named.last - named.first) {
                map[key] = named;
            }
        };
        longer(names.byLast, named.last);
        longer(names.byFirst, named.first);
    };
    for (const TypeName& name : typeNames()) {
        for (const PhraseMatch& match : findPhrase(page, name.phrase)) {
            keep(name.codigo, match);
        }
    }
    for (const QString& phrase : labels().documents) {
        for (const PhraseMatch& match : findPhrase(page, phrase)) {
            keep(kGeneric, match);
        }
    }
    return names;
}

// A word left by the reading around a value: marks, a sign read again ("Facture # - 12").
bool filler(const QString& folded)
{
    return wordCore(folded).isEmpty() || isNumberSign(folded);
}

struct Candidate {
    QString value;
    int word = -1;
    bool beforeMore = false; // words follow the value closely on its line
};

// The value a word holds, cleaned of the marks the reading leaves around it; empty when none.
QString valueIn(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[\"'`´“”‘’*#:.(]*([A-Za-z0-9](?:[A-Za-z0-9/.\\-]*[A-Za-z0-9])?)[.:;)]*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    const QString value = match.captured(1);
    if (value.size() < 3 || !std::ranges::any_of(value, [](QChar c) { return c.isDigit(); })) {
        return {};
    }
    return value;
}

enum class Place { Value, NotALabel, Nothing };

struct Look {
    Place place = Place::Nothing;
    Candidate candidate;
};

// The value right of the label's words, or what stands there instead.
Look rightOf(const PageWords& page, const WordGroup& label)
{
    const int height = groupHeight(page, label);
    const int labelRight = groupBox(page, label).right();
    bool first = true;
    for (const WordGroup& group : groupsRightOf(page, label)) {
        for (std::size_t k = 0; k < group.size(); ++k) {
            const int index = group.at(k);
            const QString folded = foldedAt(page, index);
            if (filler(folded)) {
                continue;
            }
            const QString value = valueIn(wordAt(page, index).text);
            const bool close = first && wordAt(page, index).box.left() - labelRight <= 1.2 * height;
            if (value.isEmpty()) {
                // A word beside the sign is part of another label ("N° client", "No. ID").
                return {close ? Place::NotALabel : Place::Nothing, {}};
            }
            bool more = false;
            if (k + 1 < group.size()) {
                const QString next = wordAt(page, group.at(k + 1)).text;
                more = !next.endsWith(QLatin1Char(':'));
            }
            if (wordAt(page, index).text.contains(QLatin1Char(','))) {
                more = true;
            }
            return {Place::Value, {value, index, more}};
        }
        first = false;
    }
    return {};
}

Look below(const PageWords& page, const WordGroup& label)
{
    const std::vector<WordGroup> lines = linesBelow(page, label, 1);
    if (lines.empty()) {
        return {};
    }
    const QRect column = groupBox(page, label);
    for (const int index : lines.front()) {
        const QRect& box = wordAt(page, index).box;
        if (box.right() < column.left() || box.left() > column.right() ||
            filler(foldedAt(page, index))) {
            continue;
        }
        const QString value = valueIn(wordAt(page, index).text);
        if (value.isEmpty()) {
            return {};
        }
        return {Place::Value, {value, index, false}};
    }
    return {};
}

// A value as digits where the reading took a zero for an O or a Q beside a digit ("FAO2/2015"
// for "FA02/2015"): in a number of four digits or more with a short prefix of letters that is
// what such a letter is; elsewhere it may be either, and the value is no proposal.
std::optional<QString> zerosRead(const QString& value)
{
    const auto zeroLike = [&](qsizetype i) {
        const QChar c = value.at(i).toUpper();
        const bool digitBeside = (i > 0 && value.at(i - 1).isDigit()) ||
                                 (i + 1 < value.size() && value.at(i + 1).isDigit());
        return (c == QLatin1Char('O') || c == QLatin1Char('Q')) && digitBeside;
    };
    int digits = 0;
    int letters = 0;
    bool any = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (zeroLike(i)) {
            any = true;
        } else if (value.at(i).isDigit()) {
            ++digits;
        } else if (value.at(i).isLetter()) {
            ++letters;
        }
    }
    if (!any) {
        return value;
    }
    if (digits < 4 || letters > 3) {
        return std::nullopt;
    }
    QString read = value;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (zeroLike(i)) {
            read[i] = QLatin1Char('0');
        }
    }
    return read;
}

// Whether a word is the first of its line or of its cell: a gap wider than a receipt's
// monospaced spaces before it, after no other thing's name.
bool startsCell(const PageWords& page, int index)
{
    if (!onLine(page, index - 1, index)) {
        return true;
    }
    const int height = groupHeight(page, {index});
    return !isOther(foldedAt(page, index - 1)) &&
           wordAt(page, index).box.left() - wordAt(page, index - 1).box.right() > 2.5 * height;
}

struct Label {
    WordGroup words;
    qsizetype tailFrom = -1;
    bool own = false;   // after or before the document's name
    bool bare = false;  // a sign without its mark, alone
    bool title = false; // the type's name without a sign
    bool named = false; // after a word that names nothing known
    bool above = false; // a title alone on its line, its number under it
};

// The first word under a title in its column, in the page's head: a header's title and its
// number are one block however far apart the layout sets them.
Look underTitle(const PageWords& page, const WordGroup& title)
{
    const QRect column = groupBox(page, title);
    std::optional<int> first;
    for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
        const ReadWord& word = wordAt(page, i);
        if (word.text.trimmed().isEmpty() || word.box.top() <= column.bottom() ||
            word.box.right() < column.left() || word.box.left() > column.right()) {
            continue;
        }
        if (!first || word.box.top() < wordAt(page, *first).box.top()) {
            first = i;
        }
    }
    if (!first || wordAt(page, *first).box.top() > page.size.height() / 3) {
        return {};
    }
    const QString value = valueIn(wordAt(page, *first).text);
    if (value.isEmpty()) {
        return {};
    }
    return {Place::Value, {value, *first, false}};
}

// A value that may stand under a title as its number: letters with digits, or a long run of
// digits; never a date, which stands there as often.
bool numberUnderTitle(const QString& value)
{
    static const QRegularExpression date(
        QStringLiteral("^\\d{1,4}[./\\-]\\d{1,2}[./\\-]\\d{1,4}$"));
    const auto digits = std::ranges::count_if(value, [](QChar c) { return c.isDigit(); });
    const bool letters = std::ranges::any_of(value, [](QChar c) { return c.isLetter(); });
    return digits > 0 && (letters || digits >= 6) && !date.match(value).hasMatch();
}

} // namespace

std::optional<FoundNumber> findDocumentNumber(const PageWords& page, int tipo)
{
    const Names names = namesOn(page);
    const auto ownName = [&](int codigo) { return codigo == kGeneric || codigo == tipo; };
    std::vector<Label> found;
    const auto count = static_cast<int>(page.words.size());
    for (int i = 0; i < count; ++i) {
        const QString folded = foldedAt(page, i);
        // "Rechnungsnr.", "Factuurnummer": the label is one word.
        bool compound = false;
        for (const QString& phrase : labels().compounds) {
            for (const PhraseMatch& match :
                 findPhrase(PageWords{page.size, page.dpi, {wordAt(page, i)}}, phrase)) {
                found.push_back({{i}, match.tailFrom, true, false});
                compound = true;
            }
        }
        if (compound) {
            continue;
        }
        qsizetype tail = -1;
        if (!isSign(folded)) {
            const std::vector<PhraseMatch> glued =
                findPhrase(PageWords{page.size, page.dpi, {wordAt(page, i)}}, QStringLiteral("N°"));
            if (glued.empty() || glued.front().tailFrom < 0) {
                continue;
            }
            tail = glued.front().tailFrom;
        }
        Label label{{i}, tail, false, false};
        // Before the sign: the document's name, another thing's, or nothing.
        const auto name = names.byLast.find(i - 1);
        if (name != names.byLast.end() && onLine(page, name->second.first, i)) {
            if (!ownName(name->second.codigo)) {
                continue;
            }
            label.own = true;
            WordGroup words;
            for (int k = name->second.first; k <= i; ++k) {
                words.push_back(k);
            }
            label.words = words;
        } else if (onLine(page, i - 1, i) && !startsCell(page, i)) {
            // After another thing's name, or after another label's colon ("Address: No. 4").
            const QString previous = foldedAt(page, i - 1);
            if (isOther(previous) || previous.endsWith(QLatin1Char(':')) ||
                (onLine(page, i - 2, i) && isOther(foldedAt(page, i - 2)))) {
                continue;
            }
            // A name the tables do not hold ("B/L No.", "Policy No."): the document's as often,
            // before a sign with its mark ("There is no 12" is no label).
            if (!markedSign(folded) && tail < 0) {
                continue;
            }
            label.named = true;
            label.words = {i - 1, i};
        }
        // After the sign: "N° de facture", "N° Facture", or another thing's "N° client".
        if (tail < 0 && onLine(page, i, i + 1)) {
            int next = i + 1;
            if (labels().unions.contains(wordCore(foldedAt(page, next))) &&
                onLine(page, i, next + 1)) {
                ++next;
            }
            const auto after = names.byFirst.find(next);
            if (after != names.byFirst.end() && onLine(page, i, after->second.last)) {
                if (!ownName(after->second.codigo)) {
                    continue;
                }
                label.own = true;
                for (int k = i + 1; k <= after->second.last; ++k) {
                    label.words.push_back(k);
                }
            } else if (isOther(foldedAt(page, i + 1))) {
                continue;
            }
        }
        if (!label.own && !label.named && !markedSign(folded) && tail < 0) {
            label.bare = true;
        }
        found.push_back(label);
    }
    // A title naming the document's type with its number and no sign: "INVOICE INV/2015/0001",
    // or alone on its line with the number under it.
    for (const auto& [first, named] : names.byFirst) {
        if (named.codigo == tipo && tipo != 0 && startsCell(page, first) &&
            groupBox(page, {first}).top() < page.size.height() / 3) {
            WordGroup words;
            for (int k = first; k <= named.last; ++k) {
                words.push_back(k);
            }
            const bool alone = !onLine(page, named.last, named.last + 1);
            found.push_back({.words = words,
                             .tailFrom = -1,
                             .own = false,
                             .bare = false,
                             .title = true,
                             .named = false,
                             .above = alone});
        }
    }
    // The document's own labels first, then signs standing alone, then after a name nothing
    // knows, then a title; each from the top.
    const auto rank = [](const Label& label) {
        return label.own ? 0 : label.named ? 2 : label.above ? 4 : label.title ? 3 : 1;
    };
    std::ranges::stable_sort(found, [&](const Label& a, const Label& b) {
        if (rank(a) != rank(b)) {
            return rank(a) < rank(b);
        }
        return groupBox(page, a.words).top() < groupBox(page, b.words).top();
    });
    for (const Label& label : found) {
        Look look;
        if (label.tailFrom >= 0) {
            const int index = label.words.back();
            const QString value = valueIn(wordAt(page, index).text.mid(label.tailFrom));
            if (value.isEmpty()) {
                continue;
            }
            look = {Place::Value,
                    {value, index, wordAt(page, index).text.contains(QLatin1Char(','))}};
            if (!look.candidate.beforeMore) {
                const std::vector<WordGroup> right = groupsRightOf(page, label.words);
                look.candidate.beforeMore =
                    !right.empty() && right.front().front() == index + 1 &&
                    !wordAt(page, index + 1).text.endsWith(QLatin1Char(':'));
            }
        } else if (label.above) {
            look = underTitle(page, label.words);
            if (look.place == Place::Value && !numberUnderTitle(look.candidate.value)) {
                continue;
            }
        } else {
            look = rightOf(page, label.words);
            if (look.place == Place::NotALabel) {
                continue;
            }
            if (look.place == Place::Nothing) {
                look = below(page, label.words);
            }
        }
        if (look.place != Place::Value ||
            (label.title && !label.above && look.candidate.word != label.words.back() + 1)) {
            continue;
        }
        const Candidate& candidate = look.candidate;
        // A sign alone before a number that the line goes on from is an address's: "No. 8, Jalan".
        if (!label.own && !label.named && candidate.beforeMore) {
            continue;
        }
        // What is left of a lost sign opens the document's number only before digits.
        if (label.bare &&
            (candidate.value.size() < 6 ||
             std::ranges::any_of(candidate.value, [](QChar c) { return c.isLetter(); }))) {
            continue;
        }
        const ReadWord& word = wordAt(page, candidate.word);
        const std::optional<QString> value = zerosRead(candidate.value);
        if (word.confidence < kValueConfidence || !value) {
            return std::nullopt;
        }
        return FoundNumber{*value,
                           {.label = groupText(page, label.words),
                            .page = 0,
                            .box = word.box,
                            .pageSize = page.size,
                            .confidence = word.confidence}};
    }
    return std::nullopt;
}

} // namespace tramidoc
