#pragma once

#include "raster/document_pages.h"
#include "raster/page_words.h"

class PDFDoc;

namespace tramidoc {

// A PDF page's own text (its text layer, as Poppler lays it out in words, lines and blocks): the
// page's words exactly, without recognition, where the layer holds usable text.

// The words of page `index` (from 0) of `document`, boxes in the pixels of the page rendered at
// `dpi` as the reader renders it (crop box, the page's own turn), in the layer's reading order;
// no words for a page without text.
[[nodiscard]] PageWords textLayerWords(PDFDoc& document, int index, int dpi);

// Whether words taken from a text layer are the page's text: letters or digits make at least
// half of their characters, and next to none are codes that name no character (private-use
// codes, replacement characters, controls), as glyph codes without a Unicode mapping give.
[[nodiscard]] bool isUsableTextLayer(const PageWords& words);

// Gives `page` (rendered at `dpi` from page `index`) the words of its text layer when it is
// usable; leaves it without words, to be recognised, otherwise.
void attachTextLayer(TPaginaImagen& page, PDFDoc& document, int index, int dpi);

} // namespace tramidoc
