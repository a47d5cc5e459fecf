/*
 * Loads and stores the single SCAN0001 row and joins to it the values kept in the user's settings
 * store. Loading reads the columns the table has, inserts a default row when there is none, or
 * else adds columns that are lacking, and finally takes the import rules from the settings. Saving
 * writes catalogue columns alone: the channel, the import rules and `ult_act` are not among them,
 * so a caller that changes a channel or rule has to store it as a setting too.
 */
#include "catalogue/configuration.h"

#include "catalogue/configuration_settings.h"
#include "common/formats.h"
#include "common/settings_store.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

#include <exception>

namespace tramidoc {

namespace {

bool hasColumn(const QStringList& columns, const QString& name)
{
    // Engines differ in the case they report: PostgreSQL gives back an unquoted RUC as "ruc".
    return columns.contains(name, Qt::CaseInsensitive);
}

} // namespace

int readIniInteger(const QString& section, const QString& key)
{
    // " 12 " reads as 12; "12a" fails the conversion and gives 0.
    bool ok = false;
    const int value = leo_ini({}, section, key).trimmed().toInt(&ok);
    return ok ? value : 0;
}

__config::__config(DBConn& db) : cons_(db)
{
}

void __config::cargar()
{
    // Filled from inside the row callback and kept outside it, because the upgrade check below
    // needs the names after the row is gone.
    QStringList columns;
    // Selects `*` because naming a column that an older table lacks would make the whole query
    // fail.
    const bool found =
        sql::firstRow(cons_, {QStringLiteral("select * from SCAN0001")}, [&](const TImpQuery& row) {
            row.GetFieldNames(columns);
            auto text = [&](const char* name) {
                const QString column = QString::fromLatin1(name);
                return hasColumn(columns, column) ? row.FieldByName(column).AsString() : QString();
            };
            auto number = [&](const char* name) {
                const QString column = QString::fromLatin1(name);
                return hasColumn(columns, column)
                           ? static_cast<int>(row.FieldByName(column).AsInteger())
                           : 0;
            };
            ip = text("ipserver");
            port = number("port");
            ult_act = number("ult_act");
            // RUC and tipo_doc come with later upgrades, which run after this load.
            nro_doc = text("RUC");
            tipo_doc = number("tipo_doc");
            tipo_store = number("tipo_store");
            // Unlike the fields read through `text`, this one keeps its present value when the
            // column is absent.
            if (hasColumn(columns, QStringLiteral("directorio"))) {
                directorio = text("directorio");
            }
            rade = number("rade");
            no_valida_resolucion = number("no_valida_res") == 1;
            no_valida_BN = number("no_valida_color") == 1;
        });
    // Without a row the column list stays empty, and the upgrade check would take every column for
    // missing; hence it runs in the other branch only.
    if (!found) {
        ip = QStringLiteral("127.0.0.1");
        port = 8090;
        ult_act = 0;
        sql::run(cons_, {QStringLiteral("insert into SCAN0001 (ipserver,port,ult_act) values (") +
                         cons_.StrQuoted(ip) + QStringLiteral(",8090,0)")});
    } else {
        verifico_columnas(columns);
        // The setting replaces the channel just read from the row.
        rade = setting_keys::kChannel.readInteger();
    }
    // An absent setting reads as 0, which leaves the three switches below off.
    tratamiento_color = setting_keys::kImportColour.readInteger();
    resolucion = setting_keys::kImportResolution.readInteger();
    enderezar = setting_keys::kImportDeskew.readInteger() == 1;
    quitar_blancas = setting_keys::kImportBlankPages.readInteger() == 1;
    limpiar = setting_keys::kImportCleanup.readInteger() == 1;
}

// Works from the column names seen before any change. The absence of `tipo_store` alone stands for
// a whole upgrade step: two columns, the SCAN0006 table and its index.
void __config::verifico_columnas(const QStringList& columns)
{
    if (!hasColumn(columns, QStringLiteral("tipo_store"))) {
        sql::run(cons_, {QStringLiteral("alter table SCAN0001 add tipo_store integer")});
        sql::run(cons_, {QStringLiteral("alter table SCAN0001 add directorio varchar(240)")});
        sql::run(cons_,
                 {QStringLiteral("create table SCAN0006 (id integer, tipo integer, orden integer, "
                                 "dato1 varchar(200),dato2 varchar(200), dato3 varchar(200),"),
                  QStringLiteral("dato4 varchar(200), dato5 varchar(200), dato6 varchar(200), "
                                 "dato7 varchar(200), dato8 varchar(200), dato9 varchar(200), "
                                 "dato10 varchar(200))")});
        sql::run(cons_, {QStringLiteral("create index SCAN0006PX on SCAN0006 (id,tipo,orden)")});
    }
    if (!hasColumn(columns, QStringLiteral("rade"))) {
        sql::run(cons_, {QStringLiteral("alter table SCAN0001 add rade integer")});
    }
    // One missing column is enough to try adding both; the attempt on a column already there
    // fails, and that error is ignored.
    if (!hasColumn(columns, QStringLiteral("no_valida_res")) ||
        !hasColumn(columns, QStringLiteral("no_valida_color"))) {
        sql::runIgnoringError(cons_,
                              {QStringLiteral("alter table SCAN0001 add no_valida_res integer")});
        sql::runIgnoringError(cons_,
                              {QStringLiteral("alter table SCAN0001 add no_valida_color integer")});
    }
}

// Texts are bound as parameters, while numbers and flags are written into the statement itself.
// There is no `where`, as the table holds one row.
void __config::salvo()
{
    sql::Bindings values;
    values.set(QStringLiteral("ipserver"), ip);
    values.set(QStringLiteral("ruc"), nro_doc);
    values.set(QStringLiteral("directorio"), directorio);
    sql::run(
        cons_,
        {QStringLiteral("update SCAN0001 set"), QStringLiteral("ipserver=:ipserver,"),
         QStringLiteral("port=") + formats::integer(port) + QLatin1Char(','),
         QStringLiteral("RUC=:ruc,"), QStringLiteral("directorio=:directorio,"),
         QStringLiteral("tipo_store=") + formats::integer(tipo_store) + QLatin1Char(','),
         no_valida_resolucion ? QStringLiteral("no_valida_res=1,")
                              : QStringLiteral("no_valida_res=0,"),
         no_valida_BN ? QStringLiteral("no_valida_color=1,") : QStringLiteral("no_valida_color=0,"),
         QStringLiteral("tipo_doc=") + formats::integer(tipo_doc)},
        values);
}

} // namespace tramidoc
