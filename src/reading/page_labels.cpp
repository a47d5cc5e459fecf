#include "reading/page_labels.h"

#include "reading/text_folding.h"
#include "reference/reading_labels.h"

#include <algorithm>
#include <cstdlib>

namespace tramidoc {

namespace {

// A token's words may stand this many word heights apart and still be one label.
constexpr double kLabelGapHeights = 1.5;
// Words shorter than this must be read exactly.
constexpr qsizetype kFuzzyLength = 5;

struct Token {
    QString text;
    qsizetype end; // in the folded word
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
        if (at > start) {
            tokens.push_back({folded.mid(start, at - start), at});
        }
    }
    return tokens;
}

// Equal, or one letter apart in a long word.
bool sameWord(const QString& read, const QString& phrase)
{
    if (read == phrase) {
        return true;
    }
    if (read.size() < kFuzzyLength || phrase.size() < kFuzzyLength ||
        std::abs(read.size() - phrase.size()) > 1) {
        return false;
    }
    qsizetype i = 0;
    while (i < read.size() && i < phrase.size() && read.at(i) == phrase.at(i)) {
        ++i;
    }
    // One change, one letter added, or one dropped: the rests must then be equal.
    return read.mid(i + 1) == phrase.mid(i + 1) || read.mid(i) == phrase.mid(i + 1) ||
           read.mid(i + 1) == phrase.mid(i);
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

WordLines::WordLines(const PageWords& page)
    : page_(page), lineOf_(page.words.size(), -1), placeOf_(page.words.size(), -1)
{
    std::vector<std::pair<int, std::vector<int>>> byLine;
    for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
        const int line = page.words.at(static_cast<size_t>(i)).line;
        auto found = std::find_if(byLine.begin(), byLine.end(),
                                  [line](const auto& entry) { return entry.first == line; });
        if (found == byLine.end()) {
            byLine.push_back({line, {}});
            found = std::prev(byLine.end());
        }
        found->second.push_back(i);
    }
    const auto left = [&page](int word) {
        return page.words.at(static_cast<size_t>(word)).box.left();
    };
    const auto top = [&page](const std::vector<int>& words) {
        int highest = page.words.at(static_cast<size_t>(words.front())).box.top();
        for (int word : words) {
            highest = std::min(highest, page.words.at(static_cast<size_t>(word)).box.top());
        }
        return highest;
    };
    for (auto& [line, words] : byLine) {
        std::stable_sort(words.begin(), words.end(),
                         [&left](int a, int b) { return left(a) < left(b); });
        lines_.push_back(words);
    }
    std::stable_sort(lines_.begin(), lines_.end(),
                     [&top, &left](const std::vector<int>& a, const std::vector<int>& b) {
                         return top(a) != top(b) ? top(a) < top(b)
                                                 : left(a.front()) < left(b.front());
                     });
    for (int l = 0; l < static_cast<int>(lines_.size()); ++l) {
        const std::vector<int>& words = lines_.at(static_cast<size_t>(l));
        for (int p = 0; p < static_cast<int>(words.size()); ++p) {
            lineOf_.at(static_cast<size_t>(words.at(static_cast<size_t>(p)))) = l;
            placeOf_.at(static_cast<size_t>(words.at(static_cast<size_t>(p)))) = p;
        }
    }
}

std::vector<int> WordLines::wordsUnder(int line, const QRect& box) const
{
    std::vector<int> under;
    for (int word : lines_.at(static_cast<size_t>(line))) {
        const QRect& wordBox = page_.words.at(static_cast<size_t>(word)).box;
        if (wordBox.left() <= box.right() && wordBox.right() >= box.left()) {
            under.push_back(word);
        }
    }
    return under;
}

std::vector<int> WordLines::linesBelow(const QRect& box, int count, double gapLines) const
{
    std::vector<int> below;
    int bottom = box.bottom();
    const double gap = gapLines * std::max(box.height(), 1);
    for (int l = 0; l < static_cast<int>(lines_.size()) && static_cast<int>(below.size()) < count;
         ++l) {
        const std::vector<int> under = wordsUnder(l, box);
        if (under.empty()) {
            continue;
        }
        const QRect& first = page_.words.at(static_cast<size_t>(under.front())).box;
        if (first.top() <= box.center().y()) {
            continue;
        }
        if (first.top() - bottom > gap) {
            break;
        }
        below.push_back(l);
        bottom = first.bottom();
    }
    return below;
}

std::vector<LabelPhrase> labelPhrases(const QString& table, const QStringList& kinds)
{
    std::vector<LabelPhrase> phrases;
    for (const QString& kind : kinds) {
        for (const QString& phrase : readingLabels(table, kind)) {
            const QStringList tokens = labelTokens(phrase);
            if (!tokens.isEmpty()) {
                phrases.push_back({kind, tokens});
            }
        }
    }
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const LabelPhrase& a, const LabelPhrase& b) {
                         return a.tokens.size() > b.tokens.size();
                     });
    return phrases;
}

std::vector<PageLabel> findLabels(const WordLines& lines, const std::vector<LabelPhrase>& phrases)
{
    const PageWords& page = lines.page();
    std::vector<PageLabel> labels;
    for (int l = 0; l < static_cast<int>(lines.lines().size()); ++l) {
        const std::vector<int>& words = lines.lines().at(static_cast<size_t>(l));
        // The line's tokens with the word each comes from and whether it ends that word.
        struct Placed {
            QString text;
            int place;
            bool lastOfWord;
        };
        std::vector<Placed> tokens;
        std::vector<size_t> firstToken(words.size(), 0);
        for (int p = 0; p < static_cast<int>(words.size()); ++p) {
            firstToken.at(static_cast<size_t>(p)) = tokens.size();
            const std::vector<Token> own =
                tokensOf(page.words.at(static_cast<size_t>(words.at(static_cast<size_t>(p)))).text);
            for (size_t t = 0; t < own.size(); ++t) {
                tokens.push_back({own.at(t).text, p, t + 1 == own.size()});
            }
        }
        int p = 0;
        while (p < static_cast<int>(words.size())) {
            const size_t start = firstToken.at(static_cast<size_t>(p));
            if (start >= tokens.size() || tokens.at(start).place != p) {
                ++p;
                continue;
            }
            const LabelPhrase* matched = nullptr;
            int lastPlace = p;
            for (const LabelPhrase& phrase : phrases) {
                const auto n = static_cast<size_t>(phrase.tokens.size());
                if (start + n > tokens.size()) {
                    continue;
                }
                bool same = true;
                for (size_t t = 0; t < n && same; ++t) {
                    same = sameWord(tokens.at(start + t).text,
                                    phrase.tokens.at(static_cast<qsizetype>(t)));
                }
                const Placed& end = tokens.at(start + n - 1);
                // A label ends with its word, or where the value's digits begin in the same word.
                if (!same || (!end.lastOfWord && !(start + n < tokens.size() &&
                                                   tokens.at(start + n).text.front().isDigit()))) {
                    continue;
                }
                bool close = true;
                for (int q = p + 1; q <= end.place && close; ++q) {
                    const QRect& a =
                        page.words.at(static_cast<size_t>(words.at(static_cast<size_t>(q - 1))))
                            .box;
                    const QRect& b =
                        page.words.at(static_cast<size_t>(words.at(static_cast<size_t>(q)))).box;
                    close =
                        b.left() - a.right() <= kLabelGapHeights * std::max(a.height(), b.height());
                }
                if (close) {
                    matched = &phrase;
                    lastPlace = end.place;
                    break;
                }
            }
            if (!matched) {
                ++p;
                continue;
            }
            PageLabel label{.kind = matched->kind, .words = {}, .box = {}, .text = {}, .line = l};
            for (int q = p; q <= lastPlace; ++q) {
                const int word = words.at(static_cast<size_t>(q));
                const ReadWord& read = page.words.at(static_cast<size_t>(word));
                label.words.push_back(word);
                label.box = label.box.united(read.box);
                label.text += (label.text.isEmpty() ? QString() : QStringLiteral(" ")) + read.text;
            }
            labels.push_back(std::move(label));
            p = lastPlace + 1;
        }
    }
    return labels;
}

} // namespace tramidoc
