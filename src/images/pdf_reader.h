#pragma once

#include "images/page_receiver.h"

#include <QString>

#include <functional>
#include <memory>

namespace Poppler {
class Document;
}

namespace tramidoc {

// Opens the PDF once more: each rendering thread needs a document of its own, since Poppler's
// documents are not thread-safe. Answers null when the PDF cannot be opened.
using PdfOpener = std::function<std::unique_ptr<Poppler::Document>()>;

// Every page of the PDF rendered at kPdfDpi in gray, `prepare` applied to it, then handed to
// `receiver` in page order on the calling thread. Pages are rendered and prepared on as many
// threads as the machine has cores, a few pages ahead of the receiver at most; `prepare` must
// therefore touch nothing but its page. Every page is charged to one pixel budget before the
// first is rendered. Raises Error, naming `name`, for a damaged, protected, empty or too big PDF;
// an error of `prepare` or `receiver` stops the reading and reaches the caller.
void readPdf(const PdfOpener& open, const QString& name, const PagePreparer& prepare,
             const PageReceiver& receiver);

} // namespace tramidoc
