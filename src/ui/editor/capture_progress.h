#pragma once

#include "capture/import_rules.h"
#include "raster/document_pages.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace tramidoc::ui {

enum class CaptureResult { Done, Failed, Cancelled };

// Reads every image of `file` into `pages` on a worker thread, `rules` applied page by page, while
// a progress dialog with "Cancelar" keeps the windows painting and names the pages found blank.
// What the reading reports is told once it ends; when it failed and `failureHeading` is given,
// in one error box under that heading. A cancelled reading leaves `pages` empty and says nothing.
CaptureResult readFileWithProgress(QWidget* parent, TPaginasImagen& pages, const QString& file,
                                   const ImportRules& rules, const QString& failureHeading = {});

// The same for a scan with the named scanner (`document`: the pages the document already holds,
// which count towards its limits). A cancel ends the scan within a second, even inside a page.
CaptureResult scanWithProgress(QWidget* parent, TPaginasImagen& pages, const QString& scanner,
                               const TPaginasImagen& document);

} // namespace tramidoc::ui
