/*
 * Finds label phrases among the words read from a page and gathers the words to their right or
 * beneath them. Words are passed around as indices into page.words, so a group has meaning only
 * with the page it was taken from. The words of a match from findPhrase() can go straight into
 * groupsRightOf() or linesBelow(), which judge gaps in multiples of groupHeight() so that the
 * limits follow the size of the print. Phrases are compared in folded form, while rows and columns
 * are decided from the boxes alone.
 */
#include "reading/word_layout.h"

#include "reading/text_folding.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace tramidoc {

namespace {

// A gap wider than this many heights of the text starts another cell.
constexpr double kCellGap = 1.2;
// Gaps joining a word to a column's value on the lines below, in heights of the text.
constexpr double kWordGap = 0.8;
// The gap under a label before its first value line, and between the next lines, in heights.
constexpr double kFirstLineGap = 3.0;
constexpr double kNextLineGap = 1.5;
// Labels' words of this many letters may be read with one character wrong.
constexpr qsizetype kFuzzyLength = 5;

// Anchored at both ends: the whole token has to be the sign, so "NO." matches and "NOTA" does not.
const QRegularExpression& numberSign()
{
    // What reading leaves of "N°", "Nº", "No.", "Nr.", "Nro.", "Núm.": the sign read as a mark,
    // as an O or lost.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:N|NO|NR|NRO|NUM|N0)\\s?[.°º*®'’`´\"]*$|^#$"));
    return pattern;
}

// The closing lookahead demands a value but leaves it out of the match, so the end of the match is
// the value's first character: 2 in "N°12345", 1 in "#0042".
const QRegularExpression& gluedSign()
{
    // A sign with its value glued on: "N°12345", "No.A-12", "Nr:7", "#0042".
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:N\\s?[°º*®]|NO\\.|NR\\.|NRO\\.?|NUM\\.|#|NO:|NR:|N:)[:.\\s]*(?=[A-Z0-9])"));
    return pattern;
}

// The letters and digits of a folded word: what labels are compared on.
QString core(const QString& folded)
{
    QString kept;
    for (const QChar c : folded) {
        if (c.isLetterOrNumber()) {
            kept += c;
        }
    }
    return kept;
}

// Whether the read word is the token: exactly, or with one character wrong while `edits` (the
// phrase's allowance) lasts.
bool tokenMatches(const QString& token, const QString& word, int& edits)
{
    // Signs are settled before core() is applied, which would strip "N°" to "N" and "#" to
    // nothing.
    if (isNumberSign(token)) {
        return isNumberSign(word);
    }
    const QString wanted = core(token);
    const QString read = core(word);
    if (wanted.isEmpty() || read.isEmpty()) {
        return false;
    }
    if (wanted == read) {
        return true;
    }
    // The length that counts is the token's, not the read word's: "TOTAL" accepts "T0TAL", while
    // "DATE" has to be read exactly. Taking from `edits` here makes a second misread word of the
    // same phrase fail.
    if (edits > 0 && wanted.size() >= kFuzzyLength && editDistance(wanted, read, 1) <= 1) {
        --edits;
        return true;
    }
    return false;
}

// Where the value begins inside the last word of a label, or -1.
qsizetype tailOf(const QString& token, const QString& word)
{
    if (isNumberSign(token)) {
        const QRegularExpressionMatch glued = gluedSign().match(word);
        return glued.hasMatch() ? glued.capturedEnd() : -1;
    }
    // "RECHNUNGSNR.:4711": the token's own letters, its marks, then the value.
    const QString wanted = core(token);
    // No misread letter is tolerated here, because the value's position is counted from the
    // token's length.
    if (wanted.isEmpty() || !word.startsWith(wanted)) {
        return -1;
    }
    qsizetype at = wanted.size();
    while (at < word.size() && QStringLiteral(".:#°º").contains(word.at(at))) {
        ++at;
    }
    // At least one mark must part label and value, or "FACTURAS" would pass for "FACTURA" with the
    // value "S". "RECHNUNGSNR.:4711" has 11 letters and two marks, so its value starts at 13.
    if (at == wanted.size() || at >= word.size() || !word.at(at).isLetterOrNumber()) {
        return -1;
    }
    return at;
}

// Relies on the block and line numbers given with the words, where sameRow() goes by geometry.
bool sameLine(const ReadWord& a, const ReadWord& b)
{
    return a.block == b.block && a.line == b.line;
}

} // namespace

// An empty group gives a null rectangle, the value the union starts from.
QRect groupBox(const PageWords& page, const WordGroup& group)
{
    QRect box;
    for (const int index : group) {
        box = box.united(page.words.at(static_cast<std::size_t>(index)).box);
    }
    return box;
}

QString groupText(const PageWords& page, const WordGroup& group)
{
    QStringList texts;
    for (const int index : group) {
        texts << page.words.at(static_cast<std::size_t>(index)).text;
    }
    return texts.join(QLatin1Char(' '));
}

int groupHeight(const PageWords& page, const WordGroup& group)
{
    std::vector<int> heights;
    heights.reserve(group.size());
    for (const int index : group) {
        heights.push_back(page.words.at(static_cast<std::size_t>(index)).box.height());
    }
    // The floor of one pixel keeps the gap limits derived from this height above zero.
    if (heights.empty()) {
        return 1;
    }
    // Only the middle element needs its sorted place. Heights 10, 11 and 40 give 11, so one
    // oversized word does not stretch the limits; of an even count the upper middle is taken.
    std::ranges::nth_element(heights,
                             heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2));
    return std::max(1, heights.at(heights.size() / 2));
}

// QRect::bottom() is the last row inside the box, hence the + 1. Rows 100 to 119 against 110 to
// 139 overlap by 10, and 10 * 2 reaches the smaller height of 20; starting at 111 the overlap is 9
// and the test fails. Boxes apart give a negative overlap.
bool sameRow(const QRect& a, const QRect& b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return overlap * 2 >= std::min(a.height(), b.height());
}

std::vector<WordGroup> groupsRightOf(const PageWords& page, const WordGroup& group)
{
    if (group.empty()) {
        return {};
    }
    const QRect box = groupBox(page, group);
    const int height = groupHeight(page, group);
    WordGroup right;
    for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
        const QRect& word = page.words.at(static_cast<std::size_t>(i)).box;
        // Boxes of one line may touch or overlap by a little.
        if (word.left() >= box.right() - height / 2 && word.center().x() > box.right() &&
            sameRow(word, box) && std::ranges::find(group, i) == group.end()) {
            right.push_back(i);
        }
    }
    // Gaps can only be measured from left to right, an order the page's word list need not follow.
    std::ranges::sort(right, [&](int a, int b) {
        return page.words.at(static_cast<std::size_t>(a)).box.left() <
               page.words.at(static_cast<std::size_t>(b)).box.left();
    });
    std::vector<WordGroup> groups;
    int previousRight = 0;
    for (const int index : right) {
        const QRect& word = page.words.at(static_cast<std::size_t>(index)).box;
        // The gap runs from the furthest right edge so far, so a short box lying within a longer
        // one opens no false gap. With a height of 20 the limit is 24 pixels. The first word
        // starts a group however far from the label it stands.
        if (groups.empty() || word.left() - previousRight > kCellGap * height) {
            groups.emplace_back();
        }
        groups.back().push_back(index);
        previousRight = std::max(previousRight, word.right());
    }
    return groups;
}

std::vector<WordGroup> linesBelow(const PageWords& page, const WordGroup& group, int lines)
{
    std::vector<WordGroup> found;
    if (group.empty()) {
        return found;
    }
    const QRect column = groupBox(page, group);
    const int height = groupHeight(page, group);
    int above = column.bottom();
    const auto word = [&](int index) -> const QRect& {
        return page.words.at(static_cast<std::size_t>(index)).box;
    };
    while (static_cast<int>(found.size()) < lines) {
        // The highest word under the last line that shares the column's width.
        int first = -1;
        for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
            const QRect& box = word(i);
            // A top may reach a third of the text height into the line above, as tight lines
            // overlap, but the centre has to lie beneath it. That also keeps words already taken
            // from starting another line.
            if (box.top() > above - height / 3 && box.center().y() > above &&
                box.right() >= column.left() && box.left() <= column.right() &&
                (first < 0 || box.top() < word(first).top())) {
                first = i;
            }
        }
        // For text 20 pixels high the first line may start up to 60 pixels down and each later one
        // up to 30.
        const double allowed = (found.empty() ? kFirstLineGap : kNextLineGap) * height;
        if (first < 0 || word(first).top() - above > allowed) {
            break;
        }
        // The first word's box remains the reference while the line grows, so that added words
        // cannot pull in a neighbouring row.
        const QRect row = word(first);
        WordGroup line;
        for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
            if (sameRow(word(i), row) && word(i).right() >= column.left() &&
                word(i).left() <= column.right()) {
                line.push_back(i);
            }
        }
        // Words that carry a value on past the column's edges, joined by a narrow gap.
        bool grown = true;
        // Each added word may move the line's edge and bring another within reach, so passes
        // repeat until one adds nothing. Growth goes both left and right.
        while (grown) {
            grown = false;
            const QRect lineBox = groupBox(page, line);
            for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
                if (std::ranges::find(line, i) != line.end() || !sameRow(word(i), row)) {
                    continue;
                }
                const int gap =
                    std::max(word(i).left() - lineBox.right(), lineBox.left() - word(i).right());
                // Of the two differences the larger belongs to the side where the word stands;
                // overlapping boxes give a negative gap and join.
                if (gap <= kWordGap * height) {
                    line.push_back(i);
                    grown = true;
                }
            }
        }
        std::ranges::sort(line, [&](int a, int b) { return word(a).left() < word(b).left(); });
        above = groupBox(page, line).bottom();
        found.push_back(line);
    }
    return found;
}

std::vector<PhraseMatch> findPhrase(const PageWords& page, const QString& foldedPhrase)
{
    const QStringList tokens = foldedPhrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<PhraseMatch> matches;
    if (tokens.isEmpty()) {
        return matches;
    }
    const int count = static_cast<int>(page.words.size());
    const int length = static_cast<int>(tokens.size());
    for (int start = 0; start + length <= count; ++start) {
        bool matched = true;
        qsizetype tail = -1;
        // The allowance is renewed for each starting word, so a failed attempt does not use up the
        // next one's.
        int edits = 1;
        for (int k = 0; k < length && matched; ++k) {
            const ReadWord& read =
                page.words.at(static_cast<std::size_t>(start) + static_cast<std::size_t>(k));
            // A phrase broken over two lines is no match, even when its words follow each other in
            // the list.
            if (k > 0 && !sameLine(read, page.words.at(static_cast<std::size_t>(start) +
                                                       static_cast<std::size_t>(k) - 1))) {
                matched = false;
                break;
            }
            const QString folded = foldedForMatching(read.text);
            if (tokenMatches(tokens.at(k), folded, edits)) {
                continue;
            }
            // Only the last word may carry the value: for "FACTURA N°" the words "FACTURA" and
            // "N°12345" match with a tail of 2. The position is counted in the folded word, so it
            // fits the text as read only while folding keeps one character for each.
            if (k == length - 1) {
                tail = tailOf(tokens.at(k), folded);
            }
            matched = tail >= 0;
        }
        if (matched) {
            PhraseMatch match{.words = {}, .tailFrom = tail};
            for (int k = 0; k < length; ++k) {
                match.words.push_back(start + k);
            }
            matches.push_back(std::move(match));
        }
    }
    return matches;
}

bool isNumberSign(const QString& foldedToken)
{
    QString token = foldedToken;
    // The sign pattern has no colon, so "NO.:" is tested as "NO."; a token of colons alone ends up
    // empty and is no sign.
    while (token.endsWith(QLatin1Char(':'))) {
        token.chop(1);
    }
    return !token.isEmpty() && numberSign().match(token).hasMatch();
}

int editDistance(const QString& a, const QString& b, int limit)
{
    // The difference in length is the least number of edits needed, so hopeless pairs skip the
    // table.
    if (std::abs(a.size() - b.size()) > limit) {
        return limit + 1;
    }
    std::vector<int> previous(static_cast<std::size_t>(b.size() + 1));
    std::vector<int> current(previous.size());
    for (std::size_t j = 0; j < previous.size(); ++j) {
        previous[j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        int best = current[0];
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution =
                previous[static_cast<std::size_t>(j - 1)] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[static_cast<std::size_t>(j)] =
                std::min({substitution, previous[static_cast<std::size_t>(j)] + 1,
                          current[static_cast<std::size_t>(j - 1)] + 1});
            best = std::min(best, current[static_cast<std::size_t>(j)]);
        }
        // The smallest value of a row cannot drop in later rows, so the final distance is past the
        // limit too.
        if (best > limit) {
            return limit + 1;
        }
        // The finished row becomes `previous`, which is why the result is read from there after
        // the loop, also when `a` is empty.
        std::swap(previous, current);
    }
    return std::min(previous[static_cast<std::size_t>(b.size())], limit + 1);
}

} // namespace tramidoc
