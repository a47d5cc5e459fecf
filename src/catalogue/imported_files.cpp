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

std::optional<qint64> ImportedFiles::recordedDocument(const QString& digest)
{
    cons_.Close();
    cons_.SQL() = QStringList{QStringLiteral("select id_imagen from SCAN0009"),
                              QStringLiteral("where digesto=:digesto")};
    cons_.ParamByName(QStringLiteral("digesto"), digest);
    cons_.Open();
    std::optional<qint64> id;
    if (!cons_.Eof()) {
        id = cons_.Fields(0).AsInteger();
    }
    cons_.Close();
    return id;
}

bool ImportedFiles::documentExists(qint64 id)
{
    return sql::oneValue(cons_, {QStringLiteral("select id from SCAN0002"),
                                 QStringLiteral("where id=") + formats::integer(id)})
        .has_value();
}

std::optional<qint64> ImportedFiles::document(const QString& digest)
{
    const std::optional<qint64> id = recordedDocument(digest);
    if (id && documentExists(*id)) {
        return id;
    }
    return std::nullopt;
}

void ImportedFiles::forget(qint64 id)
{
    sql::run(cons_, {QStringLiteral("delete from SCAN0009"),
                     QStringLiteral("where id_imagen=") + formats::integer(id)});
}

void ImportedFiles::record(const QString& digest, qint64 id, const QString& fileName,
                           const QDateTime& when)
{
    const std::optional<qint64> former = recordedDocument(digest);
    if (former && !documentExists(*former)) {
        cons_.Close();
        cons_.SQL() = QStringList{QStringLiteral("delete from SCAN0009"),
                                  QStringLiteral("where digesto=:digesto")};
        cons_.ParamByName(QStringLiteral("digesto"), digest);
        cons_.ExecSQL();
    }
    cons_.Close();
    cons_.SQL() = QStringList{
        QStringLiteral("insert into SCAN0009 (digesto,id_imagen,archivo,fecha)"),
        QStringLiteral("values (:digesto,") + formats::integer(id) + QStringLiteral(",:archivo,") +
            cons_.StrQuoted(formats::yyyymmddhhnnss(when)) + QLatin1Char(')')};
    cons_.ParamByName(QStringLiteral("digesto"), digest);
    cons_.ParamByName(QStringLiteral("archivo"), fileName.left(kFileNameLength));
    cons_.ExecSQL();
    cons_.Close();
}

} // namespace tramidoc
