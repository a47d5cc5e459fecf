#pragma once

#include "capture/import_rules.h"
#include "raster/document_pages.h"

#include <QByteArray>
#include <QString>

namespace tramidoc {

class ProgressBar;

// Replaces `pages` with every image of the file. For a new document (`alta`) the import rules
// are applied page by page as the file is read and `barra` (may be null) follows the reading and
// hears of the pages proposed for removal as blank and of those turned upright; otherwise
// neither. Answers true when the file
// gave at least one page; a file that cannot be read leaves no page and its reason goes to the
// notifier.
bool cargar_de_archivo(TPaginasImagen& pages, const QString& file, bool alta,
                       const ImportRules& rules, ProgressBar* barra);

// The same for a file's bytes, read by the caller; `name` names them in messages.
bool cargar_de_contenido(TPaginasImagen& pages, const QByteArray& data, const QString& name,
                         bool alta, const ImportRules& rules, ProgressBar* barra);

} // namespace tramidoc
