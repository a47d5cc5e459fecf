/*
 * Answers questions about two sets of document types in different ways. The scanned types are
 * queried in the database at each lookup, through one shared query object and with the table
 * picked by `rade`, so changes show at once. The identity types are copied when their object is
 * built and answered from that copy, so later changes to the table do not show.
 */
#include "reference/document_types.h"

#include "common/formats.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

#include <exception>

namespace tramidoc {

namespace {

// Both tables are asked for the same columns, `codigo`, `nombre` and `codigo_dna`, so one set of
// statements serves the two channels.
QString table(bool rade)
{
    return rade ? QStringLiteral("DUA00175") : QStringLiteral("DUA00150");
}

void execIgnoringError(TImpQuery& cons, const QString& statement)
{
    sql::runIgnoringError(cons, {statement});
}

} // namespace

__tipo_doc_scan::__tipo_doc_scan(DBConn& db) : cons_(db)
{
    // When the column can be read nothing is altered. Otherwise it has to be added before the
    // updates that fill it, and only types 1 and 2 receive a code here.
    if (sql::opens(cons_, {QStringLiteral("select codigo_dna from DUA00150"),
                           QStringLiteral("where codigo=1")})) {
        return;
    }
    execIgnoringError(cons_, QStringLiteral("alter table DUA00150 add codigo_dna varchar(4)"));
    execIgnoringError(cons_, QStringLiteral("update DUA00150 set codigo_dna=") +
                                 cons_.StrQuoted(QStringLiteral("FACT")) +
                                 QStringLiteral(" where codigo=1"));
    execIgnoringError(cons_, QStringLiteral("update DUA00150 set codigo_dna=") +
                                 cons_.StrQuoted(QStringLiteral("CONC")) +
                                 QStringLiteral(" where codigo=2"));
}

QString __tipo_doc_scan::text(const QStringList& sql, const QString& missing)
{
    const std::optional<QueryField> value = sql::oneValue(cons_, sql);
    return value ? value->AsString() : missing;
}

// The answer 0 stands for no value found, so it cannot be told from a type whose code is 0.
int __tipo_doc_scan::number(const QStringList& sql, const sql::Bindings& values)
{
    const std::optional<QueryField> value = sql::oneValue(cons_, sql, values);
    return value ? static_cast<int>(value->AsInteger()) : 0;
}

QStringList __tipo_doc_scan::column(const QStringList& sql)
{
    QStringList values;
    // Only the first selected column is kept, one entry for each row.
    sql::eachRow(cons_, sql,
                 [&values](const TImpQuery& row) { values.append(row.Fields(0).AsString()); });
    return values;
}

QString __tipo_doc_scan::doy_nombre(int c, bool rade)
{
    return text({QStringLiteral("select nombre from ") + table(rade) +
                 QStringLiteral(" where codigo=") + formats::integer(c)},
                QStringLiteral(" "));
}

QString __tipo_doc_scan::doy_codigo_dna(int c, bool rade)
{
    return text({QStringLiteral("select codigo_dna from ") + table(rade) +
                 QStringLiteral(" where codigo=") + formats::integer(c)},
                QStringLiteral(" "));
}

int __tipo_doc_scan::doy_codigo(const QString& n, bool rade)
{
    // The name is bound as a parameter, so an apostrophe in it cannot end the SQL text; the
    // integer codes of the other lookups are written straight into theirs.
    sql::Bindings values;
    values.set(QStringLiteral("nombre"), n);
    return number({QStringLiteral("select codigo from ") + table(rade) +
                   QStringLiteral(" where nombre=:nombre")},
                  values);
}

int __tipo_doc_scan::doy_codigo_por_Doc_DNA(const QString& n, bool rade)
{
    sql::Bindings values;
    values.set(QStringLiteral("codigo_dna"), n);
    return number({QStringLiteral("select codigo from ") + table(rade) +
                   QStringLiteral(" where codigo_dna=:codigo_dna")},
                  values);
}

QStringList __tipo_doc_scan::cargo_combo(bool rade)
{
    return column(
        {QStringLiteral("select nombre from ") + table(rade), QStringLiteral("order by nombre")});
}

QStringList __tipo_doc_scan::cargo_combo_cod(bool rade)
{
    // Sorted by its own column, so a position in this list does not point to the same type in
    // cargo_combo().
    return column({QStringLiteral("select codigo_dna from ") + table(rade),
                   QStringLiteral("order by codigo_dna")});
}

std::vector<CodedName> __tipo_doc_scan::codedNames(bool rade)
{
    std::vector<CodedName> items;
    // The callback reads by position: field 0 is the code and field 1 the name, so the select
    // order must change together with it.
    sql::eachRow(cons_,
                 {QStringLiteral("select codigo, nombre from ") + table(rade),
                  QStringLiteral("order by nombre")},
                 [&items](const TImpQuery& row) {
                     items.push_back({row.Fields(1).AsString(),
                                      QVariant(static_cast<int>(row.Fields(0).AsInteger()))});
                 });
    return items;
}

// The snapshot keeps a pointer to cons_, which therefore has to be declared before data_ and
// outlive it. A table that cannot be read leaves the snapshot empty instead of throwing.
Ttipo_doc::Ttipo_doc(DBConn& db, bool Cod)
    : cons_(db), data_(TImpDataSet::CreateDataSet(QStringLiteral("DUA00006"), cons_, {}, Cod, 0))
{
}

QString Ttipo_doc::doy_nombre(int cod) const
{
    // An unknown code gives an empty text here, not the single blank of the scanned types.
    return TImpDataSet::doy_nombre(cod, data_);
}

int Ttipo_doc::doy_codigo(const QString& nom) const
{
    return TImpDataSet::doy_codigo(nom, data_);
}

std::vector<CodedName> Ttipo_doc::cargo_combo_sin_interno() const
{
    std::vector<CodedName> items;
    for (size_t i = 0; i < data_.rows.size(); ++i) {
        bool ok = false;
        const int code = data_.value(i, QStringLiteral("codigo")).value_or(QString()).toInt(&ok);
        // A null or non-numeric code fails the conversion and is left out along with 0.
        if (ok && code != 0) {
            items.push_back(
                {data_.value(i, QStringLiteral("nombre")).value_or(QString()), QVariant(code)});
        }
    }
    return items;
}

} // namespace tramidoc
