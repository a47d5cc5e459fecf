#pragma once

#include "raster/document_pages.h"
#include "reading/proposals.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tramidoc {

class ProgramSession;

// What became of one claimed file.
struct FileImport {
    enum class Outcome {
        Imported,  // a new pending document, `id`
        Duplicate, // its content is document `id` already
        Refused,   // it cannot be imported, `reason` says why
        Retry,     // the catalogue or the store failed, `reason`: the file waits for a later look
    };
    Outcome outcome = Outcome::Refused;
    qint64 id = 0;
    QString reason;
    QList<int> blankPages; // Imported: the pages removed as blank, numbered from 1
    // Imported: the pages the import rules turned upright, numbered from 1, with their quarter
    // turns clockwise.
    QList<std::pair<int, int>> turnedPages{};
    QDate fecha{};          // Imported: the document's date
    bool pagesRead = false; // its pages were read now, not taken from a former try
};

// What was read of a file (its pages after the import rules, its text, what its reading
// proposes) whose save failed, kept so that the next try of the same content reads nothing again.
struct KeptImport {
    QString digest;
    TPaginasImagen pages;
    QString text;
    QList<int> blankPages;
    QList<std::pair<int, int>> turnedPages;
    ReadingProposals proposals;
};

// Imports a claimed file as `tramidocctl import --proponer` does (the whole file read as a new
// document with the import rules, the pages proposed blank removed, its text read unless
// reading is off, the editor's checks as `intakeChecks` sets them, the record's save), the
// fields chosen by `intakeEntry`, its content digest recorded in the save's own transaction.
// `name` is the file's name as it arrived; `path` where the claim holds it now. A Retry after
// the file was read leaves what was read in `kept`; a file of the same content takes it from
// there instead of reading its pages again.
FileImport importClaimedFile(ProgramSession& session, const QString& path, const QString& name,
                             std::optional<KeptImport>& kept);

} // namespace tramidoc
