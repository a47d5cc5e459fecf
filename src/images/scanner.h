#pragma once

#include "images/document_pages.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tramidoc {

// Told the number of pages scanned so far after each page; an Error it raises ends the scan as a
// failure before the next page starts (a page is never cut short: the backends' asynchronous
// cancel can hang the process).
using ScanProgress = std::function<void(int scanned)>;

// The names of every scanner SANE finds, in its order (empty when there is none); a name is what
// CONFIG/ESCANER keeps and what `escanear` takes.
QStringList cargo_combo_escaners();

// The scanner to use: `chosen` when given, else the one the configuration names; raises
// "Debe indicar Escaner en la configuracion" when there is none.
QString configuredScanner(const QString& chosen = {});

// Fills `pages`, emptied first, with the pages the named scanner delivers: every page of its
// feeder when it has one, else one page. It asks for 200 dpi, black and white and an A4 area; a
// value the scanner refuses keeps the scanner's own, and pages that come in gray or colour are
// thresholded. `document`, the pages the document already holds, counts towards the page limit
// and the pixel budget: the scan stops at either, keeps what it scanned and says so through the
// notifier (a warning). A failed or cancelled scan leaves no page, says why through the notifier
// and answers false.
bool escanear(const QString& Escaner, TPaginasImagen& pages, const TPaginasImagen& document = {},
              const ScanProgress& progress = {});

} // namespace tramidoc
