#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tramidoc {

class DBConn;

// The intake's record of what it imported (SCAN0009): each file's content digest beside the
// document it became.

// The SHA-256 of a file's content, in lower-case hexadecimal.
[[nodiscard]] QString contentDigest(const QByteArray& content);

// The document a file of that content became, while that document exists.
[[nodiscard]] std::optional<qint64> importedDocument(DBConn& db, const QString& digest);

// Records the digest against document `id`, in the caller's transaction, dropping a record
// whose document was deleted since. Raises when another record holds the digest: the file was
// imported meanwhile by another watcher.
void recordDigest(DBConn& db, const QString& digest, qint64 id, const QString& fileName);

} // namespace tramidoc
