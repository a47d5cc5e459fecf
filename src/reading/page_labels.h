#pragma once

#include "raster/page_words.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace tramidoc {

// A word as the labels compare it: folded, split at its marks ("D'ÉCHÉANCE" gives D, ECHEANCE).
[[nodiscard]] QStringList labelTokens(const QString& text);

// A label phrase of one kind, as tokens.
struct LabelPhrase {
    QString kind;
    QStringList tokens;
};

// A label read on a page: the words it spans, in one line.
struct PageLabel {
    QString kind;
    std::vector<int> words; // indices into the page's words, left to right
    QRect box;
    QString text; // as read
    int line = 0;
};

// The page's words by line, each line left to right, lines top to bottom.
class WordLines {
public:
    explicit WordLines(const PageWords& page);

    [[nodiscard]] const PageWords& page() const { return page_; }
    [[nodiscard]] const std::vector<std::vector<int>>& lines() const { return lines_; }
    // The line (index into lines()) a word is on, and its place in it.
    [[nodiscard]] int lineOf(int word) const { return lineOf_.at(static_cast<size_t>(word)); }
    [[nodiscard]] int placeOf(int word) const { return placeOf_.at(static_cast<size_t>(word)); }
    // The lines below `box` that have a word under it, nearest first, at most `count`, stopping
    // at a gap of more than `gapLines` line heights.
    [[nodiscard]] std::vector<int> linesBelow(const QRect& box, int count, double gapLines) const;
    // The words of a line that lie under `box` (overlapping it across).
    [[nodiscard]] std::vector<int> wordsUnder(int line, const QRect& box) const;

private:
    const PageWords& page_;
    std::vector<std::vector<int>> lines_;
    std::vector<int> lineOf_;
    std::vector<int> placeOf_;
};

// The phrases of the given kinds of a reading-label table, longest first.
[[nodiscard]] std::vector<LabelPhrase> labelPhrases(const QString& table, const QStringList& kinds);

// The labels on the page: at each word, the longest phrase that starts there, its words close
// together on one line; a word of five letters or more may differ from the phrase's by one
// letter, as the reading misreads one.
[[nodiscard]] std::vector<PageLabel> findLabels(const WordLines& lines,
                                                const std::vector<LabelPhrase>& phrases);

} // namespace tramidoc
