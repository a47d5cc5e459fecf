#pragma once

#include "images/document_save.h"

#include <QDateTime>
#include <QString>

namespace tramidoc {

class ProgramSession;

// Where the fields of a document that arrived by the intake folder are chosen, in one place so
// that proposals read from the pages can take it over: the type "Otros documentos", the file's
// name as its number, the file's date, and no country (the person completes it before it is
// sent).
[[nodiscard]] DocumentEntry intakeEntry(ProgramSession& session, const QString& fileName,
                                        const QDateTime& fileModified);

} // namespace tramidoc
