/*
 * Converts between words with places and plain text, and fits word boxes to a resampled page. The
 * block and line numbers of the words carry the layout: `text` turns their changes into line
 * breaks, and `wordsFromText` rebuilds them from the breaks.
 */
#include "raster/page_words.h"

#include <QRectF>
#include <QStringList>

#include <algorithm>

namespace tramidoc {

namespace {

// The cell of a character in laid-out text: 10 pt type at 200 dpi.
constexpr int kCellWidth = 17;
constexpr int kCellHeight = 34;

} // namespace

QString PageWords::text() const
{
    QString text;
    const ReadWord* previous = nullptr;
    for (const ReadWord& word : words) {
        if (previous) {
            // Tested before the line, since a new block normally starts a new line as well and
            // needs the wider gap.
            if (word.block != previous->block) {
                text += QStringLiteral("\n\n");
            } else if (word.line != previous->line) {
                text += QLatin1Char('\n');
            } else {
                text += QLatin1Char(' ');
            }
        }
        text += word.text;
        previous = &word;
    }
    return text;
}

QString documentText(const DocumentWords& pages)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(pages.size()));
    for (const PageWords& page : pages) {
        texts << page.text();
    }
    // A page without words still takes its place between form feeds, so later pages keep their
    // position.
    return texts.join(QLatin1Char('\f'));
}

PageWords scaledWords(const PageWords& words, QSize size, int dpi)
{
    PageWords scaled = words;
    scaled.size = size;
    scaled.dpi = dpi;
    // Avoids dividing by zero; the boxes then stay as they were.
    if (words.size.isEmpty()) {
        return scaled;
    }
    const double x = static_cast<double>(size.width()) / words.size.width();
    const double y = static_cast<double>(size.height()) / words.size.height();
    for (ReadWord& word : scaled.words) {
        const QRectF box(word.box.x() * x, word.box.y() * y, word.box.width() * x,
                         word.box.height() * y);
        // Rounds outwards so no part of a word is lost, then clips to the page: at half size, x 5
        // and width 5 span 2.5 to 5 and become x 2, width 3.
        word.box = box.toAlignedRect() & QRect(QPoint(0, 0), size);
    }
    return scaled;
}

PageWords wordsFromText(const QString& text, int dpi)
{
    PageWords page;
    page.dpi = dpi;
    int block = 0;
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    int lineIndex = 0;
    bool blockHasWords = false;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            // Several empty lines in a row end one block, and those before the first word end
            // none.
            if (blockHasWords) {
                ++block;
                blockHasWords = false;
            }
            ++lineIndex;
            continue;
        }
        qsizetype column = 0;
        while (column < line.size()) {
            while (column < line.size() && line.at(column).isSpace()) {
                ++column;
            }
            const qsizetype start = column;
            while (column < line.size() && !line.at(column).isSpace()) {
                ++column;
            }
            // Only trailing spaces were left.
            if (column == start) {
                break;
            }
            page.words.push_back(
                {.text = line.mid(start, column - start),
                 .box = QRect(static_cast<int>(start) * kCellWidth, lineIndex * kCellHeight,
                              static_cast<int>(column - start) * kCellWidth, kCellHeight * 3 / 4),
                 .block = block,
                 .line = lineIndex});
            width = std::max(width, static_cast<int>(column) * kCellWidth);
        }
        blockHasWords = true;
        ++lineIndex;
    }
    // Empty lines count in the height, but trailing spaces do not widen the page.
    page.size = QSize(width, lineIndex * kCellHeight);
    return page;
}

} // namespace tramidoc
