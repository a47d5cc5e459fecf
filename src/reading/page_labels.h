#pragma once

#include "raster/page_words.h"
#include "reading/word_layout.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace tramidoc {

// A word as the labels compare it: folded, split at its marks ("D'ÉCHÉANCE" gives D, ECHEANCE).
[[nodiscard]] QStringList labelTokens(const QString& text);

// A label phrase of one kind, folded as the reading compares it.
struct LabelPhrase {
    QString kind;
    QString folded;
    QString language = {}; // where the caller knows it, empty when several share the phrase
};

// A label read on a page: the words it spans, in one line.
struct PageLabel {
    QString kind;
    WordGroup words; // left to right
    QRect box;
    QString text;       // as read
    bool glued = false; // its value begins inside its last word ("Date:15/03/2024")
    QString language;   // its phrase's
};

// The page's words by line as the engine read them, each line left to right, lines top to
// bottom.
class WordLines {
public:
    explicit WordLines(const PageWords& page);

    [[nodiscard]] const PageWords& page() const { return page_; }
    [[nodiscard]] const std::vector<WordGroup>& lines() const { return lines_; }

private:
    const PageWords& page_;
    std::vector<WordGroup> lines_;
};

// The phrases of the given kinds of a reading-label table, longest first.
[[nodiscard]] std::vector<LabelPhrase> labelPhrases(const QString& table, const QStringList& kinds);

// The labels on the page, top to bottom: where phrases overlap, the longest ("Date d'échéance"
// over "Date"), matched as findPhrase does.
[[nodiscard]] std::vector<PageLabel> findLabels(const PageWords& page,
                                                const std::vector<LabelPhrase>& phrases);

// The word groups right of a label, nearest first, without those that hold only marks (a
// colon set apart).
[[nodiscard]] std::vector<WordGroup> valueGroupsRightOf(const PageWords& page,
                                                        const PageLabel& label);

} // namespace tramidoc
