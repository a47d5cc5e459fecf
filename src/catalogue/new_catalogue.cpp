/*
 * Detects a catalogue and builds a new one directly at the last level, without going through the
 * numbered upgrades. createCatalogue runs the table statements first, its own and those shared
 * with the upgrades, then inserts the system folders and last the configuration row. One query
 * object carries every statement inside one transaction, and an exception on the way rolls back
 * and reaches the caller.
 */
#include "catalogue/new_catalogue.h"

#include "catalogue/document_texts.h"
#include "catalogue/learnt_issuers.h"
#include "catalogue/schema_upgrades.h"
#include "common/formats.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "data/statement_runner.h"

#include <QStringList>

#include <exception>

namespace tramidoc {

namespace {

// These tables must already have what the upgrade steps add, such as NomImgDNA, Importe,
// por_revisar and digesto, because a new catalogue is marked with the last level and
// actualizar_base will run no step on it. A column added by a later step belongs here too.
// numero_img is declared with kImageNumberWidth's 200 characters, so widenImageNumber has nothing
// to widen.
const QStringList& schemaStatements()
{
    static const QStringList statements{
        QStringLiteral(
            "create table SCAN0001 (ipserver varchar(100), port integer, ult_act integer, "
            "RUC varchar(12), Casilla varchar(4), tipo_doc integer, tipo_store integer, "
            "directorio varchar(240), rade integer, no_valida_res integer, "
            "no_valida_color integer)"),
        QStringLiteral(
            "create table SCAN0002 (id integer not null, DNA integer, "
            "tipo integer, numero varchar(50), numero_img varchar(200), fecha varchar(8), "
            "pais integer, declarante integer, observaciones varchar(2000), "
            "Enviado varchar(14), Recibido varchar(14), MsgError varchar(4000), "
            "Importe float, md5 varchar(50), NomImgDNA varchar(200), por_revisar integer, "
            "digesto varchar(64))"),
        QStringLiteral("create unique index SCAN0002PX on SCAN0002 (id)"),
        QStringLiteral("create index SCAN0002_07 on SCAN0002 (NomImgDNA)"),
        QStringLiteral("create index SCAN0002_01 on SCAN0002 (fecha)"),
        QStringLiteral("create table SCAN0003 (id integer not null, padre integer, "
                       "nombre varchar(100), sistema integer, icono integer, orden integer, "
                       "hint varchar(250))"),
        QStringLiteral("create unique index SCAN0003PX on SCAN0003 (id)"),
        QStringLiteral("create index SCAN0003_01 on SCAN0003 (padre)"),
        QStringLiteral("create table SCAN0004 (id_imagen integer, id_carpeta integer)"),
        QStringLiteral("create unique index SCAN0004PX on SCAN0004 (id_imagen,id_carpeta)"),
        QStringLiteral("create index SCAN0004_01 on SCAN0004 (id_carpeta)"),
        QStringLiteral("create table SCAN0005 (id_imagen integer, dua float, ano integer, "
                       "carpeta varchar(10))"),
        QStringLiteral("create index SCAN0005_00 on SCAN0005 (id_imagen,dua,ano,carpeta)"),
        QStringLiteral("create table SCAN0006 (id integer, tipo integer, orden integer, "
                       "dato1 varchar(200), dato2 varchar(200), dato3 varchar(200), "
                       "dato4 varchar(200), dato5 varchar(200), dato6 varchar(200), "
                       "dato7 varchar(200), dato8 varchar(200), dato9 varchar(200), "
                       "dato10 varchar(200))"),
        QStringLiteral("create index SCAN0006PX on SCAN0006 (id,tipo,orden)"),
        QStringLiteral("create table SCAN0007 (codigo integer not null, "
                       "nombre varchar(100), tipo_doc integer, nro_doc varchar(20))"),
        QStringLiteral("create unique index SCAN0007PX on SCAN0007 (codigo)"),
    };
    return statements;
}

// The texts are UTF-16 literals, which lets the table be constexpr and keeps the accents whatever
// the narrow character set; they become QString only on insertion.
struct SystemFolderRow {
    SystemFolder id;
    const char16_t* nombre;
    const char16_t* hint;
};

constexpr SystemFolderRow kSystemFolders[] = {
    {SystemFolder::Pendientes, u"Pendientes de envío",
     u"Imágenes que todavía no se enviaron a la DNA"},
    {SystemFolder::Enviadas, u"Enviadas", u"Imágenes enviadas a la DNA que esperan respuesta"},
    {SystemFolder::Rechazadas, u"Rechazadas", u"Imágenes que la DNA rechazó"},
    {SystemFolder::Numeradas, u"Numeradas sin carpeta",
     u"Imágenes numeradas por la DNA que no están en ninguna carpeta"},
    {SystemFolder::Busqueda, u"Resultado de la búsqueda",
     u"Imágenes halladas por la última búsqueda"},
};

// Takes no bindings, so any value must already be quoted or formatted into the statement.
void exec(TImpQuery& cons, const QString& statement)
{
    sql::run(cons, {statement});
}

} // namespace

bool catalogueExists(DBConn& db)
{
    // The answer is whether the statement opens, not what the row holds. A probe that fails for
    // another reason, such as a lost connection, therefore also gives false.
    TImpQuery cons(db);
    return sql::opens(cons, {QStringLiteral("select ult_act from SCAN0001")});
}

void createCatalogue(DBConn& db, const QString& imageDirectory)
{
    TImpQuery cons(db);
    db.BeginTransaction();
    try {
        for (const QString& statement : schemaStatements()) {
            exec(cons, statement);
        }
        createTextTable(cons);
        for (const QString& statement : intakeDigestStatements()) {
            exec(cons, statement);
        }
        for (const QString& statement : LearntIssuers::tableStatements()) {
            exec(cons, statement);
        }
        // The folder's id fills id, icono and orden alike, and padre is 0. Rechazadas, for
        // example, is inserted with id 3, padre 0, sistema 1, icono 3 and orden 3.
        for (const auto& folder : kSystemFolders) {
            exec(cons,
                 QStringLiteral("insert into SCAN0003 (id,padre,nombre,sistema,icono,orden,hint) "
                                "values (") +
                     formats::integer(folderId(folder.id)) + QStringLiteral(",0,") +
                     cons.StrQuoted(QString::fromUtf16(folder.nombre)) + QStringLiteral(",1,") +
                     formats::integer(folderId(folder.id)) + QLatin1Char(',') +
                     formats::integer(folderId(folder.id)) + QLatin1Char(',') +
                     cons.StrQuoted(QString::fromUtf16(folder.hint)) + QLatin1Char(')'));
        }
        // The directory is the one value here that comes from the caller, and it is bound instead
        // of being written into the statement.
        sql::Bindings directory;
        directory.set(QStringLiteral("directorio"), imageDirectory);
        // The values follow the column list by position. ult_act receives kCatalogueLevel, now 11,
        // so the upgrade loop would start at step 12 and end at once. tipo_doc is 4, the same
        // value that upgrade step 5 gives an older catalogue.
        sql::run(cons,
                 {QStringLiteral("insert into SCAN0001 (ipserver,port,ult_act,RUC,Casilla,tipo_doc,"
                                 "tipo_store,directorio,rade,no_valida_res,no_valida_color) "
                                 "values (") +
                  cons.StrQuoted(QStringLiteral("127.0.0.1")) + QStringLiteral(",8090,") +
                  formats::integer(kCatalogueLevel) + QLatin1Char(',') + cons.StrQuoted(QString()) +
                  QLatin1Char(',') + cons.StrQuoted(QString()) +
                  QStringLiteral(",4,1,:directorio,0,0,0)")},
                 directory);
        db.EndTransaction();
    } catch (...) {
        // The commit is inside the try as well, so its failure also comes here. The bare throw
        // passes on the original exception with its type.
        db.RollbackTransaction();
        throw;
    }
}

} // namespace tramidoc
