/*
 * Keeps in SCAN0009 which document each imported file's content became, keyed by digest, and
 * answers from it whether that content is already filed. A record is not enough by itself, since
 * its document may have been deleted: both document and record follow recordedDocument with
 * documentHolds, which looks in SCAN0002. The statements share the one query cons_, which
 * recordedDocument closes before returning so that the next can use it.
 */
#include "catalogue/imported_files.h"

#include "common/formats.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

namespace tramidoc {

namespace {

// The file column's width.
constexpr int kFileNameLength = 240;

} // namespace

ImportedFiles::ImportedFiles(DBConn& db) : cons_(db)
{
}

std::optional<ImportedFiles::Recorded> ImportedFiles::recordedDocument(const QString& digest)
{
    cons_.Close();
    cons_.SQL() = QStringList{QStringLiteral("select id_imagen, en_documento from SCAN0009"),
                              QStringLiteral("where digesto=:digesto")};
    cons_.ParamByName(QStringLiteral("digesto"), digest);
    cons_.Open();
    std::optional<Recorded> recorded;
    if (!cons_.Eof()) {
        // Fields are read by position, so the order here must match the select list.
        recorded = Recorded{.id = cons_.Fields(0).AsInteger(),
                            .carried = cons_.Fields(1).AsInteger() != 0};
    }
    cons_.Close();
    return recorded;
}

bool ImportedFiles::documentHolds(const Recorded& recorded, const QString& digest)
{
    QStringList statement{QStringLiteral("select id from SCAN0002"),
                          QStringLiteral("where id=") + formats::integer(recorded.id)};
    sql::Bindings values;
    // The document the file became carries its digest: another document that took the id
    // after a delete does not.
    if (recorded.carried) {
        statement << QStringLiteral("and digesto=") + values.add(digest);
    }
    return sql::oneValue(cons_, statement, values).has_value();
}

std::optional<qint64> ImportedFiles::document(const QString& digest)
{
    const std::optional<Recorded> recorded = recordedDocument(digest);
    if (recorded && documentHolds(*recorded, digest)) {
        return recorded->id;
    }
    return std::nullopt;
}

void ImportedFiles::forget(qint64 id)
{
    // id_imagen has no unique key, so several digests may point at one document and all of them
    // go; where none does, nothing is deleted.
    sql::run(cons_, {QStringLiteral("delete from SCAN0009"),
                     QStringLiteral("where id_imagen=") + formats::integer(id)});
}

void ImportedFiles::record(const QString& digest, qint64 id, const QString& fileName,
                           const QDateTime& when)
{
    const std::optional<Recorded> former = recordedDocument(digest);
    // Only a stale record is removed. One that still holds stays, so the insert below hits the
    // unique index on digesto and raises.
    if (former && !documentHolds(*former, digest)) {
        cons_.Close();
        cons_.SQL() = QStringList{QStringLiteral("delete from SCAN0009"),
                                  QStringLiteral("where digesto=:digesto")};
        cons_.ParamByName(QStringLiteral("digesto"), digest);
        cons_.ExecSQL();
    }
    sql::Bindings carried;
    // The document takes the digest before the insert writes en_documento as 1, the flag that
    // makes documentHolds demand both id and digest.
    sql::run(cons_,
             {QStringLiteral("update SCAN0002 set digesto=") + carried.add(digest),
              QStringLiteral("where id=") + formats::integer(id)},
             carried);
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("insert into SCAN0009 (digesto,id_imagen,archivo,fecha,en_documento)"),
        QStringLiteral("values (:digesto,") + formats::integer(id) + QStringLiteral(",:archivo,") +
            cons_.StrQuoted(formats::yyyymmddhhnnss(when)) + QStringLiteral(",1)")};
    cons_.ParamByName(QStringLiteral("digesto"), digest);
    cons_.ParamByName(QStringLiteral("archivo"), fileName.left(kFileNameLength));
    cons_.ExecSQL();
    cons_.Close();
}

} // namespace tramidoc
