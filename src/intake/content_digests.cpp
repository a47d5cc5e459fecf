#include "intake/content_digests.h"

#include "common/clock.h"
#include "common/formats.h"
#include "data/imp_query.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

#include <QCryptographicHash>

namespace tramidoc {

namespace {

// The file column's width.
constexpr int kFileNameLength = 240;

std::optional<qint64> recordedDocument(TImpQuery& q, const QString& digest)
{
    const std::optional<QueryField> id =
        sql::oneValue(q, {QStringLiteral("select id_imagen from SCAN0009"),
                          QStringLiteral("where digesto=") + q.StrQuoted(digest)});
    if (!id) {
        return std::nullopt;
    }
    return id->AsInteger();
}

bool documentExists(TImpQuery& q, qint64 id)
{
    return sql::oneValue(q, {QStringLiteral("select id from SCAN0002"),
                             QStringLiteral("where id=") + formats::integer(id)})
        .has_value();
}

} // namespace

QString contentDigest(const QByteArray& content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

std::optional<qint64> importedDocument(DBConn& db, const QString& digest)
{
    TImpQuery q(db);
    const std::optional<qint64> id = recordedDocument(q, digest);
    if (id && documentExists(q, *id)) {
        return id;
    }
    return std::nullopt;
}

void recordDigest(DBConn& db, const QString& digest, qint64 id, const QString& fileName)
{
    TImpQuery q(db);
    const std::optional<qint64> former = recordedDocument(q, digest);
    if (former && !documentExists(q, *former)) {
        sql::run(q, {QStringLiteral("delete from SCAN0009"),
                     QStringLiteral("where digesto=") + q.StrQuoted(digest)});
    }
    sql::run(q, {QStringLiteral("insert into SCAN0009 (digesto,id_imagen,archivo,fecha)"),
                 QStringLiteral("values (") + q.StrQuoted(digest) + QLatin1Char(',') +
                     formats::integer(id) + QLatin1Char(',') +
                     q.StrQuoted(fileName.left(kFileNameLength)) + QLatin1Char(',') +
                     q.StrQuoted(formats::yyyymmddhhnnss(Clock::now())) + QLatin1Char(')')});
}

} // namespace tramidoc
