#pragma once

#include "raster/document_pages.h"

#include <QList>

namespace tramidoc {

// The pages the import rules propose to remove as blank, from capture until the document is
// saved. A document never becomes empty by them.

// When every page is proposed, the first is not: the document keeps a page, and the others stay
// proposed, so that a batch the rules found all blank is shown as such.
void keepAPage(TPaginasImagen& pages);

// The numbers (from 1) of the pages proposed for removal.
[[nodiscard]] QList<int> proposedPages(const TPaginasImagen& pages);

// Takes the proposal off a page: it stays, and the rules no longer propose it.
void takeBack(TPaginaImagen& page);

// Removes the proposed pages and answers their numbers as they were (from 1); removes nothing
// when they are every page left.
QList<int> removeProposedPages(TPaginasImagen& pages);

} // namespace tramidoc
