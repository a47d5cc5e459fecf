/*
 * Loads, saves, lists and deletes declarants, holding one of them at a time in its fields. The
 * record lives in two places: name and document go to table SCAN0007, while the certificate goes
 * to the settings store under a name made from the document number. All methods share the query
 * `cons`, so none should be called from within another's row callback. Numbers are written into
 * the SQL directly and free text is bound as parameters.
 */
#include "customs/declarants.h"

#include "common/formats.h"
#include "common/settings_store.h"
#include "data/query_reading.h"

#include <limits>

namespace tramidoc {

__declarantes_imagen::__declarantes_imagen(DBConn& db) : cons(db)
{
}

// Code 0 marks a record without a code yet, which salvo answers by taking a new one.
void __declarantes_imagen::inicializo()
{
    codigo = 0;
    tipo_doc = 0;
    nombre.clear();
    nro_doc.clear();
    certificado.clear();
}

void __declarantes_imagen::salvo()
{
    if (codigo == 0) {
        codigo = static_cast<int>(cons.ProximoCodigo(QStringLiteral("SCAN0007"), 0,
                                                     QStringLiteral("CODIGO"),
                                                     std::numeric_limits<int>::max()));
    }
    cons.Close();
    cons.SQL() = QStringList{
        QStringLiteral("update SCAN0007 set "),
        QStringLiteral("nombre=:nombre,"),
        QStringLiteral("tipo_doc=") + formats::integer(tipo_doc) + QLatin1Char(','),
        QStringLiteral("nro_doc=:nro_doc"),
        QStringLiteral("where codigo=") + formats::integer(codigo),
    };
    cons.ParamByName(QStringLiteral("nombre"), nombre);
    cons.ParamByName(QStringLiteral("nro_doc"), nro_doc);
    cons.ExecSQL();
    // The name must be formed from nro_doc just as cargo does, or the certificate would not be
    // found again.
    salvo_registro(certificateValueName(nro_doc), certificado);
}

// Returns false when no row has the code, and the fields then keep what they held before; callers
// must check the result before using them.
bool __declarantes_imagen::cargo(int cod)
{
    const bool found = sql::firstRow(
        cons,
        {QStringLiteral("select * from SCAN0007"),
         QStringLiteral("where codigo=") + formats::integer(cod)},
        [this](const TImpQuery& row) {
            nombre = row.FieldByName(QStringLiteral("nombre")).AsString();
            tipo_doc = static_cast<int>(row.FieldByName(QStringLiteral("tipo_doc")).AsInteger());
            nro_doc = row.FieldByName(QStringLiteral("nro_doc")).AsString();
        });
    if (!found) {
        return false;
    }
    // Comes after the query because the name depends on the nro_doc just read.
    certificado = leo_registro(certificateValueName(nro_doc));
    // Set only on success, so a failed load does not change which row a later salvo writes.
    codigo = cod;
    return true;
}

QStringList __declarantes_imagen::cargo_combo()
{
    QStringList names;
    sql::eachRow(cons,
                 {QStringLiteral("select nombre from SCAN0007"), QStringLiteral("order by nombre")},
                 [&names](const TImpQuery& row) { names << row.Fields(0).AsString(); });
    return names;
}

std::vector<int> __declarantes_imagen::codes()
{
    std::vector<int> all;
    sql::eachRow(cons,
                 {QStringLiteral("select codigo from SCAN0007"), QStringLiteral("order by codigo")},
                 [&all](const TImpQuery& row) {
                     all.push_back(static_cast<int>(row.Fields(0).AsInteger()));
                 });
    return all;
}

// Gives 0 for an unknown name, the same value that marks a record without a code.
int __declarantes_imagen::doy_codigo(const QString& wantedName)
{
    sql::Bindings values;
    values.set(QStringLiteral("nombre"), wantedName);
    const std::optional<QueryField> found = sql::oneValue(
        cons,
        {QStringLiteral("select codigo from SCAN0007"), QStringLiteral("where nombre=:nombre")},
        values);
    return found ? static_cast<int>(found->AsInteger()) : 0;
}

// An unknown code gives empty text; the loaded record is not touched, unlike with cargo.
QString __declarantes_imagen::doy_nombre(int cod)
{
    const std::optional<QueryField> found =
        sql::oneValue(cons, {QStringLiteral("select nombre from SCAN0007"),
                             QStringLiteral("where codigo=") + formats::integer(cod)});
    return found ? found->AsString() : QString();
}

// Deletes the table row only; the fields of a loaded record stay as they are.
void __declarantes_imagen::elimino(int id)
{
    cons.Close();
    cons.SQL() = QStringList{QStringLiteral("delete from SCAN0007"),
                             QStringLiteral("where codigo=") + formats::integer(id)};
    cons.ExecSQL();
}

} // namespace tramidoc
