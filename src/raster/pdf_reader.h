#pragma once

#include "raster/page_receiver.h"

#include <QByteArray>
#include <QString>

namespace tramidoc {

// Every page of the PDF rendered at kPdfDpi, `prepare` applied to it, then handed to `receiver`
// in page order on the calling thread. A page is rendered in gray, unless `depth` says the
// preparation makes it black and white and the page holds no raster image: then it is rendered
// straight to one bit, which text and drawing lose nothing by. Pages are rendered and prepared on
// as many threads as the machine has cores, a few pages ahead of the receiver at most; `prepare`
// must therefore touch nothing but its page. Every page is charged to one pixel budget before the
// first is rendered. Raises Error, naming `name`, for a damaged, protected, empty or too big PDF;
// an error of `prepare` or `receiver` stops the reading and reaches the caller.
void readPdfFile(const QString& file, const PagePreparer& prepare, const PageReceiver& receiver,
                 PreparedDepth depth = PreparedDepth::AsRead);
// The same over bytes in memory, which must outlive the reading; `name` names them in messages.
void readPdfBytes(const QByteArray& data, const QString& name, const PagePreparer& prepare,
                  const PageReceiver& receiver, PreparedDepth depth = PreparedDepth::AsRead);

} // namespace tramidoc
