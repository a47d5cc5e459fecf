#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace tramidoc {

// A word as read on a page, with its place: what field finding measures labels and values by.
struct ReadWord {
    QString text;
    QRect box;              // in the page's pixels
    int block = 0;          // the page's text block, as the engine laid the page out
    int line = 0;           // the line, counted through the page
    float confidence = 100; // 0 to 100; a text layer's words are certain
};

// The words of one page in reading order.
struct PageWords {
    QSize size; // the page's pixels
    int dpi = 200;
    std::vector<ReadWord> words;

    // Words of a line joined by a space, lines by a line feed, blocks by an empty line.
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool empty() const { return words.empty(); }
};

using DocumentWords = std::vector<PageWords>;

// The pages' texts separated by a form feed: the document's stored text.
[[nodiscard]] QString documentText(const DocumentWords& pages);

// The words of a page resampled to `size` pixels at `dpi`: each box scaled as the page was.
[[nodiscard]] PageWords scaledWords(const PageWords& words, QSize size, int dpi);

// Words laid out from plain text, one line a line and each character a fixed cell, for text that
// has no place of its own (a stored text, a case written as text).
[[nodiscard]] PageWords wordsFromText(const QString& text, int dpi = 200);

} // namespace tramidoc
