/*
 * Finds label phrases among a page's words and the groups of words beside them that may hold their
 * values. labelPhrases turns a table into an ordered list, findLabels lets each phrase in turn
 * claim words, and valueGroupsRightOf starts from one label found. Words are passed around as
 * indexes into page.words, so a label is only good with the page it was found on. WordLines stands
 * apart and arranges a page's words into sorted lines for its callers.
 */
#include "reading/page_labels.h"

#include "reading/text_folding.h"
#include "reference/reading_labels.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace tramidoc {

namespace {

// Words shorter than this are matched exactly (as findPhrase does).
constexpr qsizetype kShortestFuzzyWord = 5;
// Words further apart than this many heights of their text stand in two cells.
constexpr double kCellGapHeights = 1.2;

struct Token {
    QString text;
};

bool isTokenChar(QChar c)
{
    // "º" is a letter to Unicode, a mark on a page.
    return c.isLetterOrNumber() && c != QChar(0x00BA) && c != QChar(0x00AA);
}

std::vector<Token> tokensOf(const QString& text)
{
    const QString folded = foldedForMatching(text);
    std::vector<Token> tokens;
    qsizetype at = 0;
    while (at < folded.size()) {
        while (at < folded.size() && !isTokenChar(folded.at(at))) {
            ++at;
        }
        const qsizetype start = at;
        while (at < folded.size() && isTokenChar(folded.at(at))) {
            ++at;
        }
        // Marks at the end of a text, as in "Total:", leave start at the end with nothing after
        // it; without this test an empty token would be added.
        if (at > start) {
            tokens.push_back({folded.mid(start, at - start)});
        }
    }
    return tokens;
}

// Whether a phrase's words stand in one cell: "Date" and "Échéance" heading two columns are no
// "Date échéance".
bool oneCell(const PageWords& page, const WordGroup& words)
{
    // The limit grows with the print: at a height of 20 a gap of 20 passes and one of 30, over 1.2
    // times 20, splits the phrase. A single word has no gap and passes.
    const int height = groupHeight(page, words);
    for (size_t k = 1; k < words.size(); ++k) {
        const QRect& before = page.words.at(static_cast<size_t>(words.at(k - 1))).box;
        const QRect& after = page.words.at(static_cast<size_t>(words.at(k))).box;
        if (after.left() - before.right() > kCellGapHeights * height) {
            return false;
        }
    }
    return true;
}

} // namespace

QStringList labelTokens(const QString& text)
{
    QStringList tokens;
    for (const Token& token : tokensOf(text)) {
        tokens << token.text;
    }
    return tokens;
}

// Keeps a reference to the page, which must outlive this object.
WordLines::WordLines(const PageWords& page) : page_(page)
{
    std::vector<std::pair<int, WordGroup>> byLine;
    for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
        const int line = page.words.at(static_cast<size_t>(i)).line;
        auto found =
            std::ranges::find_if(byLine, [line](const auto& entry) { return entry.first == line; });
        if (found == byLine.end()) {
            byLine.emplace_back(line, WordGroup{});
            found = std::prev(byLine.end());
        }
        found->second.push_back(i);
    }
    const auto box = [&page](int word) -> const QRect& {
        return page.words.at(static_cast<size_t>(word)).box;
    };
    for (auto& [line, words] : byLine) {
        std::ranges::stable_sort(words,
                                 [&box](int a, int b) { return box(a).left() < box(b).left(); });
        lines_.push_back(words);
    }
    // Each line holds at least one word, so front() is valid, and after the sort above it is the
    // leftmost. It decides between lines with equal tops.
    std::ranges::stable_sort(lines_, [&](const WordGroup& a, const WordGroup& b) {
        const int topA = groupBox(page, a).top();
        const int topB = groupBox(page, b).top();
        return topA != topB ? topA < topB : box(a.front()).left() < box(b.front()).left();
    });
}

std::vector<LabelPhrase> labelPhrases(const QString& table, const QStringList& kinds)
{
    std::vector<LabelPhrase> phrases;
    for (const QString& kind : kinds) {
        for (const QString& phrase : readingLabels(table, kind)) {
            // Leaves single spaces between words, which the sort below counts and findLabels
            // relies on to cut out the first word.
            const QString folded = phrase.simplified();
            if (!folded.isEmpty()) {
                // The language stays empty, and so it does in labels found with these phrases.
                phrases.push_back({kind, folded});
            }
        }
    }
    // Length is counted in words, not letters: "Date d'échéance" has one space and goes before
    // "Date", which has none. Phrases of equal length keep the order of kinds and table.
    std::ranges::stable_sort(phrases, [](const LabelPhrase& a, const LabelPhrase& b) {
        return a.folded.count(QLatin1Char(' ')) > b.folded.count(QLatin1Char(' '));
    });
    return phrases;
}

std::vector<PageLabel> findLabels(const PageWords& page, const std::vector<LabelPhrase>& phrases)
{
    std::vector<PageLabel> labels;
    std::vector<bool> taken(page.words.size(), false);
    // A phrase whose short first word the page lacks cannot match: only long words may be read
    // a letter wrong, and a number sign has forms of its own.
    QSet<QString> cores;
    for (const ReadWord& word : page.words) {
        // The tokens are joined as they are for the phrase's first word below, so "D'ÉCHÉANCE" is
        // compared as DECHEANCE on both sides.
        cores.insert(labelTokens(word.text).join(QString()));
    }
    for (const LabelPhrase& phrase : phrases) {
        const QString first = phrase.folded.section(QLatin1Char(' '), 0, 0);
        const QString core = labelTokens(first).join(QString());
        if (core.size() < kShortestFuzzyWord && !isNumberSign(first) && !cores.contains(core)) {
            continue;
        }
        for (const PhraseMatch& match : findPhrase(page, phrase.folded)) {
            // One word already taken refuses the whole match, so "Date" is not found again inside
            // "Date d'échéance", though it still is elsewhere on the page. This works only because
            // longer phrases come first. A match refused for its gap takes no words, which leaves
            // them to shorter phrases.
            if (std::ranges::any_of(
                    match.words,
                    [&taken](int word) { return taken.at(static_cast<size_t>(word)); }) ||
                !oneCell(page, match.words)) {
                continue;
            }
            for (const int word : match.words) {
                taken.at(static_cast<size_t>(word)) = true;
            }
            labels.push_back({.kind = phrase.kind,
                              .words = match.words,
                              .box = groupBox(page, match.words),
                              .text = groupText(page, match.words),
                              .glued = match.tailFrom >= 0,
                              .language = phrase.language});
        }
    }
    std::ranges::stable_sort(labels, [](const PageLabel& a, const PageLabel& b) {
        return a.box.top() != b.box.top() ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    return labels;
}

std::vector<WordGroup> valueGroupsRightOf(const PageWords& page, const PageLabel& label)
{
    std::vector<WordGroup> groups = groupsRightOf(page, label.words);
    // A group such as a lone ":" gives no tokens and is dropped; the others keep their order.
    std::erase_if(groups, [&page](const WordGroup& group) {
        return labelTokens(groupText(page, group)).isEmpty();
    });
    return groups;
}

} // namespace tramidoc
