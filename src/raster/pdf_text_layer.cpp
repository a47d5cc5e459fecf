/*
 * Replays a PDF page into a Poppler text device instead of a bitmap and turns the words it lays
 * out into text with boxes in raster pixels. attachTextLayer drives the rest: it extracts the
 * words, has isUsableTextLayer judge them by counting kinds of characters, and only then clips the
 * boxes and moves the words into the page. The page must already hold its raster, whose size
 * bounds the boxes, and `dpi` must be the one it was rendered at.
 */
#include "raster/pdf_text_layer.h"

#include <QRectF>

#include <PDFDoc.h>
#include <TextOutputDev.h>

#include <cmath>

namespace tramidoc {

namespace {

// Beyond this share of codes that name no character, the layer is taken as undecodable.
constexpr int kMostUnnamedPerCent = 5;

// A code that names no letter, digit, mark or sign: what a glyph without a Unicode mapping gives.
bool namesNoCharacter(char32_t code)
{
    // U+FFFD is a symbol by Unicode category, so the switch below would let it through.
    if (code == 0 || code == 0xFFFD || code > 0x10FFFF) {
        return true;
    }
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Other_Surrogate: return true;
    default: return false;
    }
}

// The typographic ligatures (U+FB00 to U+FB06) a font draws "fi" with.
constexpr char32_t kFirstLigature = 0xFB00;
constexpr char32_t kLastLigature = 0xFB06;

// The word's characters, a ligature given as the letters it joins: "final" is searched and
// found as typed.
QString wordText(const TextWord& word)
{
    QString text;
    for (int i = 0; i < word.getLength(); ++i) {
        const char32_t code = *word.getChar(i);
        const QString character = QString::fromUcs4(&code, 1);
        // Only ligatures are normalized: NFKC over all the text would also turn a superscript 2
        // into a plain one. U+FB01 becomes "f" and "i", so the text can be longer than the word's
        // getLength().
        text += code >= kFirstLigature && code <= kLastLigature
                    ? character.normalized(QString::NormalizationForm_KC)
                    : character;
    }
    return text;
}

} // namespace

PageWords textLayerWords(PDFDoc& document, int index, int dpi)
{
    PageWords page;
    page.dpi = dpi;
    TextOutputDev device(nullptr, false, 0, false, false);
    if (!device.isOk() || index < 0 || index >= document.getNumPages()) {
        return page;
    }
    // The same turn and box arguments as the raster's displayPage calls, or the boxes would not
    // lie over the drawn words.
    document.displayPage(&device, index + 1, dpi, dpi, 0, false, true, false);
    int block = 0;
    int line = 0;
    for (const TextFlow* flow = device.getFlows(); flow; flow = flow->getNext()) {
        for (const TextBlock* b = flow->getBlocks(); b; b = b->getNext()) {
            bool blockHasWords = false;
            for (const TextLine* l = b->getLines(); l; l = l->getNext()) {
                bool lineHasWords = false;
                for (const TextWord* w = l->getWords(); w; w = w->getNext()) {
                    QString text = wordText(*w).trimmed();
                    if (text.isEmpty()) {
                        continue;
                    }
                    double left = 0;
                    double top = 0;
                    double right = 0;
                    double bottom = 0;
                    w->getBBox(&left, &top, &right, &bottom);
                    // Rounded outwards so that no part of a glyph is cut: 10.2 to 20.7 becomes 11
                    // pixels starting at 10.
                    const QRect box =
                        QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect();
                    page.words.push_back({.text = std::move(text),
                                          .box = box,
                                          .block = block,
                                          .line = line,
                                          .confidence = 100});
                    lineHasWords = true;
                }
                if (lineHasWords) {
                    ++line;
                    blockHasWords = true;
                }
            }
            if (blockHasWords) {
                ++block;
            }
        }
    }
    return page;
}

bool isUsableTextLayer(const PageWords& words)
{
    qint64 characters = 0;
    qint64 lettersOrDigits = 0;
    qint64 unnamed = 0;
    for (const ReadWord& word : words.words) {
        for (const char32_t code : word.text.toUcs4()) {
            if (QChar::isSpace(code)) {
                continue;
            }
            ++characters;
            if (namesNoCharacter(code)) {
                ++unnamed;
            } else if (QChar::isLetterOrNumber(code)) {
                ++lettersOrDigits;
            }
        }
    }
    // Products instead of divisions, so nothing is rounded: 200 characters need at least 100
    // letters or digits and allow 10 unnamed codes. Under 20 characters a single unnamed code
    // refuses the layer, and an empty layer fails the first test.
    return lettersOrDigits > 0 && lettersOrDigits * 2 >= characters &&
           unnamed * 100 <= characters * kMostUnnamedPerCent;
}

void attachTextLayer(TPaginaImagen& page, PDFDoc& document, int index, int dpi)
{
    PageWords words = textLayerWords(document, index, dpi);
    if (!isUsableTextLayer(words)) {
        return;
    }
    words.size = page.size();
    const QRect area(QPoint(0, 0), words.size);
    for (ReadWord& word : words.words) {
        // A word wholly outside the raster keeps its text and gets an empty box.
        word.box &= area;
    }
    page.setWords(std::move(words));
}

} // namespace tramidoc
