#pragma once

#include "common/refusal.h"
#include "raster/document_pages.h"

#include <QString>

#include <functional>

namespace tramidoc {

class PageReader;

// Told after each page read, with its index and the text read so far; false stops the reading.
using PageRead = std::function<bool(int page, const QString& textSoFar)>;

// The text of a document's pages, read in order, pages separated by a form feed; Stopped when
// `pageRead` stopped the reading or `stopped` answered true (asked within pages). Raises Error,
// naming the page, when a page cannot be read.
Stoppable<QString> readDocumentText(PageReader& reader, const TPaginasImagen& pages,
                                    const PageRead& pageRead = {},
                                    const std::function<bool()>& stopped = {});

// Logs why a document could not be read: the reading of the others goes on, and the log is where
// it is told.
void logReadingFailure(const QString& what, const QString& reason);

} // namespace tramidoc
