#pragma once

#include "raster/page_words.h"

#include <QRect>
#include <QString>

#include <vector>

namespace tramidoc {

// Indices into a page's words, left to right: a label, a value, a cell's text.
using WordGroup = std::vector<int>;

// A label phrase found on a page: its words, and where the value starts when the last word
// carries it glued on ("N°12345", "No:0042").
struct PhraseMatch {
    WordGroup words;
    qsizetype tailFrom = -1; // in the last word's text; -1 when nothing follows the label in it
};

// The box around a group's words.
[[nodiscard]] QRect groupBox(const PageWords& page, const WordGroup& group);
// The group's words joined by a space.
[[nodiscard]] QString groupText(const PageWords& page, const WordGroup& group);
// The height of the group's text: the middle of its words' heights, at least one pixel.
[[nodiscard]] int groupHeight(const PageWords& page, const WordGroup& group);
// Whether two boxes stand on one line: they overlap for half the lower one's height.
[[nodiscard]] bool sameRow(const QRect& a, const QRect& b);

// The words on the group's line to its right, split into groups where a gap wider than the
// text's height starts another cell or column; the nearest group first.
[[nodiscard]] std::vector<WordGroup> groupsRightOf(const PageWords& page, const WordGroup& group);

// The lines under the group in its column: on each line below, the words overlapping the
// group's width and the words joined to them by a narrow gap, until a line where none overlaps
// or a gap that leaves the block (more than three lines' height before the first, more than one
// line's between the next ones). At most `lines` lines, the nearest first.
[[nodiscard]] std::vector<WordGroup> linesBelow(const PageWords& page, const WordGroup& group,
                                                int lines = 3);

// Where the folded phrase (upper case, no accents, words separated by spaces) stands on the
// page: over consecutive words of one line, one character of the phrase read wrong at most, in
// a word of five letters or more, and a number sign ("N°", "Nº", "No.", "Nr.", "#") also in
// the forms the reading leaves of it ("N", "No", "N*", "N'"). Trailing ':' and '.' of a word do
// not count, nor the case or accents.
[[nodiscard]] std::vector<PhraseMatch> findPhrase(const PageWords& page,
                                                  const QString& foldedPhrase);

// Whether the folded token is a number sign in one of its forms ("N°", "NO.", "NR", "#"...).
[[nodiscard]] bool isNumberSign(const QString& foldedToken);

// The number of single-character edits turning one text into the other, counted up to `limit`
// (anything more answers limit + 1).
[[nodiscard]] int editDistance(const QString& a, const QString& b, int limit);

} // namespace tramidoc
