#pragma once

#include "data/imp_query.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tramidoc {

class DBConn;

// The intake's record of what it imported (SCAN0009): each file's content digest beside the
// document it became.
class ImportedFiles {
public:
    explicit ImportedFiles(DBConn& db);

    // The document a file of that content became, while that document exists.
    [[nodiscard]] std::optional<qint64> document(const QString& digest);
    // Records the digest against document `id`, in the caller's transaction, dropping a record
    // whose document was deleted since. Raises when another record holds the digest: the file
    // was imported meanwhile by another watcher.
    void record(const QString& digest, qint64 id, const QString& fileName, const QDateTime& when);
    // Drops the records of document `id`, in the caller's transaction: the document is deleted.
    void forget(qint64 id);

private:
    struct Recorded {
        qint64 id = 0;
        bool carried = false; // the document was given the digest too
    };
    [[nodiscard]] std::optional<Recorded> recordedDocument(const QString& digest);
    // Whether the recorded document is still the one the file became.
    [[nodiscard]] bool documentHolds(const Recorded& recorded, const QString& digest);

    TImpQuery cons_;
};

} // namespace tramidoc
