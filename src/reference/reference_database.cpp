/*
 * Fills a database with the reference tables that ship as resources. The three files are parsed in
 * full first, then one transaction creates four tables and inserts their rows one by one; both
 * document type tables get the same rows. Whether the data is already there is judged by DUA00007
 * alone, the first table created.
 */
#include "reference/reference_database.h"

#include "common/error.h"
#include "common/formats.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "data/statement_runner.h"

#include <QFile>
#include <QStringList>

#include <exception>

namespace tramidoc {

namespace {

// The rows of a shipped table: tab-separated, "#" lines are comments.
std::vector<QStringList> readTable(const QString& name)
{
    QFile file(QStringLiteral(":/reference/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Falta la tabla de referencia ") + name);
    }
    std::vector<QStringList> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // The untrimmed line is split, so empty fields keep their place: a line holding 4, two
        // tabs and X gives three fields, the middle one empty. Lines must end in a bare newline,
        // as a carriage return would stay in the last field.
        rows.push_back(line.split(QLatin1Char('\t')));
    }
    return rows;
}

void exec(TImpQuery& cons, const QString& statement)
{
    sql::run(cons, {statement});
}

// value() gives an empty string past the end of a row, so a short line is still inserted. A first
// field that is not a number becomes code 0, and the primary key refuses a second one, which fails
// the whole load.
void loadDocumentTypes(TImpQuery& cons, const QString& table, const std::vector<QStringList>& rows)
{
    exec(cons, QStringLiteral("create table ") + table +
                   QStringLiteral(" (codigo integer not null primary key, nombre varchar(100), "
                                  "codigo_dna varchar(4))"));
    for (const QStringList& row : rows) {
        exec(cons, QStringLiteral("insert into ") + table +
                       QStringLiteral(" (codigo,nombre,codigo_dna) values (") +
                       formats::integer(row.value(0).toInt()) + QLatin1Char(',') +
                       cons.StrQuoted(row.value(1)) + QLatin1Char(',') +
                       cons.StrQuoted(row.value(2)) + QLatin1Char(')'));
    }
}

} // namespace

bool referenceDatabaseExists(DBConn& db)
{
    TImpQuery cons(db);
    return sql::opens(cons, {QStringLiteral("select codigo from DUA00007 where codigo=0")});
}

void createReferenceDatabase(DBConn& db)
{
    // Read before the transaction begins, so that a missing resource throws while there is nothing
    // to roll back.
    const auto countries = readTable(QStringLiteral("paises.tsv"));
    const auto documentTypes = readTable(QStringLiteral("tipos_documento.tsv"));
    const auto identityTypes = readTable(QStringLiteral("tipos_documento_identidad.tsv"));

    TImpQuery cons(db);
    db.BeginTransaction();
    try {
        exec(cons, QStringLiteral("create table DUA00007 (codigo integer not null primary key, "
                                  "nombre varchar(100))"));
        for (const QStringList& row : countries) {
            exec(cons, QStringLiteral("insert into DUA00007 (codigo,nombre) values (") +
                           formats::integer(row.value(0).toInt()) + QLatin1Char(',') +
                           cons.StrQuoted(row.value(1)) + QLatin1Char(')'));
        }
        loadDocumentTypes(cons, QStringLiteral("DUA00150"), documentTypes);
        loadDocumentTypes(cons, QStringLiteral("DUA00175"), documentTypes);
        exec(cons, QStringLiteral("create table DUA00006 (codigo integer not null primary key, "
                                  "nombre varchar(100))"));
        for (const QStringList& row : identityTypes) {
            exec(cons, QStringLiteral("insert into DUA00006 (codigo,nombre) values (") +
                           formats::integer(row.value(0).toInt()) + QLatin1Char(',') +
                           cons.StrQuoted(row.value(1)) + QLatin1Char(')'));
        }
        db.EndTransaction();
    } catch (...) {
        // Any exception must end the transaction, and the rethrow lets the caller see the cause.
        // Where the engine also rolls back create table, as SQLite does, DUA00007 is gone again
        // and a later attempt starts afresh.
        db.RollbackTransaction();
        throw;
    }
}

} // namespace tramidoc
