/*
 * Stores the learnt issuers in SCAN0010, one row each, and reads them back in id order. The
 * fingerprint and field texts pass through uninterpreted. save obtains an id for a new issuer and
 * then writes its values with the same update that a known issuer gets. tableStatements serves
 * both createCatalogue and upgrade step 10, so the two routes give the same table.
 */
#include "catalogue/learnt_issuers.h"

#include "common/formats.h"
#include "data/bindings.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

namespace tramidoc {

LearntIssuers::LearntIssuers(DBConn& db) : cons_(db)
{
}

const QStringList& LearntIssuers::tableStatements()
{
    // The order counts: the table has to exist before its index.
    static const QStringList statements{
        QStringLiteral("create table SCAN0010 (id integer not null, nombre varchar(200), "
                       "huella varchar(4000), campos varchar(4000), documentos integer, "
                       "fecha varchar(14))"),
        QStringLiteral("create unique index SCAN0010PX on SCAN0010 (id)"),
    };
    return statements;
}

std::vector<LearntIssuerRow> LearntIssuers::all()
{
    std::vector<LearntIssuerRow> rows;
    sql::eachRow(cons_,
                 {QStringLiteral("select id, nombre, huella, campos, documentos, fecha from "
                                 "SCAN0010"),
                  QStringLiteral("order by id")},
                 [&rows](const TImpQuery& row) {
                     const auto text = [&row](const char* name) {
                         return row.FieldByName(QString::fromLatin1(name)).AsString();
                     };
                     rows.push_back({.id = row.FieldByName(QStringLiteral("id")).AsInteger(),
                                     .nombre = text("nombre"),
                                     .huella = text("huella"),
                                     .campos = text("campos"),
                                     .documentos = static_cast<int>(
                                         row.FieldByName(QStringLiteral("documentos")).AsInteger()),
                                     .fecha = text("fecha")});
                 });
    return rows;
}

void LearntIssuers::save(LearntIssuerRow& row)
{
    if (row.id == 0) {
        // The id goes back to the caller through the reference, so saving the same row again
        // replaces it instead of adding another. The update below only takes effect on a row that
        // already has this id.
        row.id = cons_.ProximoCodigo(QStringLiteral("SCAN0010"), 0, QStringLiteral("id"));
    }
    sql::Bindings values;
    // Cut to the declared width of nombre: of 230 characters the first 200 are stored, while the
    // caller's row keeps all 230.
    values.set(QStringLiteral("nombre"), row.nombre.left(200));
    values.set(QStringLiteral("huella"), row.huella);
    values.set(QStringLiteral("campos"), row.campos);
    values.set(QStringLiteral("fecha"), row.fecha);
    sql::run(cons_,
             {QStringLiteral("update SCAN0010 set nombre=:nombre, huella=:huella, "
                             "campos=:campos, fecha=:fecha, documentos=") +
                  formats::integer(row.documentos),
              QStringLiteral("where id=") + formats::integer(row.id)},
             values);
}

bool LearntIssuers::forget(qint64 id)
{
    // The lookup decides the result, and an unknown id issues no delete.
    const bool known = sql::oneValue(cons_, {QStringLiteral("select id from SCAN0010"),
                                             QStringLiteral("where id=") + formats::integer(id)})
                           .has_value();
    if (known) {
        sql::run(cons_, {QStringLiteral("delete from SCAN0010"),
                         QStringLiteral("where id=") + formats::integer(id)});
    }
    return known;
}

} // namespace tramidoc
