#pragma once

#include "raster/document_pages.h"

#include <QString>

#include <functional>
#include <optional>

namespace tramidoc {

class PageReader;

// Told after each page read, with its index and the text read so far; false stops the reading.
using PageRead = std::function<bool(int page, const QString& textSoFar)>;

// The text of a document's pages, read in order, pages separated by a form feed. Nothing when
// a page could not be read (its reason goes to the program's log: the document stays without
// text), when `pageRead` stopped the reading or `stopped` answered true (asked within pages).
std::optional<QString> readDocumentText(PageReader& reader, const TPaginasImagen& pages,
                                        const PageRead& pageRead = {},
                                        const std::function<bool()>& stopped = {});

// Logs why a document could not be read.
void logReadingFailure(const QString& what, const QString& reason);

} // namespace tramidoc
