#pragma once

#include "document/document_save.h"
#include "reading/proposals.h"

#include <QDateTime>
#include <QString>

namespace tramidoc {

class ProgramSession;

// The save's checks as the intake applies them to its entries: no country needed, no duplicate
// question (nobody is there to answer it), and its fallback type standing though the list does
// not name it.
[[nodiscard]] SaveChecks intakeChecks();

// The fields of a document that arrived by the intake folder: what the reading of its pages
// proposes, and where it proposes nothing the type "Otros documentos", the file's name as its
// number (or the number its type fixes), the file's date, and no country (the person completes
// it before it is sent). A proposed type or country the lists do not name is none.
[[nodiscard]] DocumentEntry intakeEntry(ProgramSession& session, const QString& fileName,
                                        const QDateTime& fileModified,
                                        const ReadingProposals& proposals = {});

} // namespace tramidoc
