/*
 * Keeps a database table in memory and answers lookups between codes and names from the copy.
 * CreateDataSet() composes the query and fills the copy, and ValidData() runs the stored query
 * again once the table's data is no longer current. Of the lookups only cargo_combo_nombre() makes
 * that check; the others answer from the copy as it stands. The snapshot borrows its query object,
 * which must outlive it.
 */
#include "reference/table_snapshot.h"

#include "data/query_reading.h"

#include <QCollator>

#include <algorithm>
#include <exception>

namespace tramidoc {

QString TCampos::Doy_Nombre(const QString& FieldName) const
{
    const int index = indexOf(FieldName);
    return index < 0 ? QString() : items_.at(static_cast<size_t>(index)).FieldName;
}

// Searches from the end, so of two columns with one name the last is found.
int TCampos::indexOf(const QString& FieldName) const
{
    // Names are kept in capitals; comparing without case spares a copy per lookup.
    for (int i = count() - 1; i >= 0; --i) {
        if (items_.at(static_cast<size_t>(i)).Nombre.compare(FieldName, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// An unknown column, a row past the end and a null field all give nullopt.
std::optional<QString> TImpClientDataset::value(size_t row, const QString& column) const
{
    const int index = campos.indexOf(column);
    if (index < 0 || row >= rows.size()) {
        return std::nullopt;
    }
    return rows.at(row).at(static_cast<size_t>(index));
}

TImpClientDataset TImpDataSet::CreateDataSet(const QString& Tabla, TImpQuery& Cons,
                                             const QString& orden, bool Cod, int largo,
                                             const QString& where)
{
    TImpClientDataset data;
    data.TableName = Tabla;
    data.usar_Codigo = Cod;
    data.Largo_Codigo = largo;
    data.ConsData = &Cons;

    QStringList sql{QStringLiteral("select * from ") + Tabla};
    if (!where.isEmpty()) {
        sql.append(QStringLiteral("where ") + where);
    }
    if (!orden.isEmpty()) {
        sql.append(QStringLiteral("order by ") + orden);
    }
    // The line breaks matter: ValidData() splits the text at them to get the statement's lines
    // back.
    data.Query = sql.join(QLatin1Char('\n')).trimmed();
    try {
        llenar_copia(data, sql);
    } catch (const std::exception&) {
        // The columns may already be recorded when the reading fails, so everything is emptied.
        // `activa` is not set, which makes cargo_combo_nombre() return an empty list without
        // querying.
        data.campos.clear();
        data.rows.clear();
        data.firstRowOfCode.clear();
        return data;
    }
    data.activa = true;
    return data;
}

void TImpDataSet::llenar_copia(TImpClientDataset& data, const QStringList& sql)
{
    // Filled apart and moved into the snapshot at the end, so a query that fails midway leaves the
    // earlier rows and their index in place.
    std::vector<std::vector<std::optional<QString>>> rows;
    QHash<int, size_t> firstRowOfCode;
    int codeColumn = -1;
    sql::eachRow(
        *data.ConsData, sql,
        [&](const std::vector<FieldDef>& defs) {
            // Columns are recorded on the first fill only; a refresh keeps them.
            if (data.campos.count() == 0) {
                for (const FieldDef& def : defs) {
                    data.campos.add(
                        TCampo{def.Name.toUpper(), def.Name.toUpper(), def.DataType, def.Size});
                }
            }
            codeColumn = data.campos.indexOf(QStringLiteral("codigo"));
            // The count is only used to reserve room, and a negative one is taken as 0.
            rows.reserve(static_cast<size_t>(std::max(data.ConsData->RecordCount(), 0)));
        },
        [&](const TImpQuery& cons) {
            const int columns = cons.FieldCount();
            std::vector<std::optional<QString>> row;
            row.reserve(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                const QueryField field = cons.Fields(i);
                row.push_back(field.IsNull() ? std::nullopt : std::optional<QString>(field.raw()));
            }
            if (codeColumn >= 0 && codeColumn < columns) {
                bool ok = false;
                const int code =
                    row[static_cast<size_t>(codeColumn)].value_or(QString()).toInt(&ok);
                // The first row of a repeated code wins: codes 5, 7, 5 index 5 to row 0 and 7 to
                // row 1. rows.size() is the place this row is about to take, so this comes before
                // the push_back.
                if (ok && !firstRowOfCode.contains(code)) {
                    firstRowOfCode.insert(code, rows.size());
                }
            }
            rows.push_back(std::move(row));
        });
    data.rows = std::move(rows);
    data.firstRowOfCode = std::move(firstRowOfCode);
}

void TImpDataSet::ValidData(TImpClientDataset& Data)
{
    // A failure while refreshing is not caught here and reaches the caller.
    if (Data.ConsData == nullptr || Data.ConsData->Datos_Vigentes(Data.TableName)) {
        return;
    }
    llenar_copia(Data, Data.Query.split(QLatin1Char('\n')));
}

int TImpDataSet::doy_codigo(const QString& nombre, const TImpClientDataset& data)
{
    for (size_t i = 0; i < data.rows.size(); ++i) {
        // Exact comparison, case included, and the first match decides. A null name equals no
        // text, not even an empty one.
        if (data.value(i, QStringLiteral("nombre")) == nombre) {
            bool ok = false;
            const int code = data.value(i, QStringLiteral("codigo")).value_or(QString()).toInt(&ok);
            return ok ? code : 0;
        }
    }
    return 0;
}

QString TImpDataSet::doy_nombre(int codigo, const TImpClientDataset& data)
{
    // Goes through the index built with the rows, where the search by name walks them all.
    const auto found = data.firstRowOfCode.constFind(codigo);
    if (found == data.firstRowOfCode.constEnd()) {
        return {};
    }
    return data.value(*found, QStringLiteral("nombre")).value_or(QString());
}

std::vector<CodedName> TImpDataSet::cargo_combo_nombre(TImpClientDataset& data)
{
    std::vector<CodedName> items;
    if (!data.activa) {
        return items;
    }
    // Refreshing comes first, so that the items are built from the current rows.
    ValidData(data);
    const int codeColumn = data.campos.indexOf(QStringLiteral("codigo"));
    const FieldType codeType =
        codeColumn < 0 ? FieldType::Other : data.campos.get_item(codeColumn).Type;
    if (codeType != FieldType::Integer && codeType != FieldType::String) {
        return items; // a decimal or floating code attaches to no item
    }
    for (size_t i = 0; i < data.rows.size(); ++i) {
        const QString code = data.value(i, QStringLiteral("codigo")).value_or(QString());
        CodedName item{data.value(i, QStringLiteral("nombre")).value_or(QString()), QVariant()};
        // The item's code keeps the column's type: an integer column gives the number 7, a text
        // column "007" with its zeros. A null integer code becomes 0.
        item.codigo = codeType == FieldType::Integer ? QVariant(code.toInt()) : QVariant(code);
        items.push_back(std::move(item));
    }
    sortByName(items);
    return items;
}

void sortByName(std::vector<CodedName>& items)
{
    // Spanish collation puts "Ávila" before "Badajoz" and "Ñ" between "N" and "O", where comparing
    // character codes would place both after "Z".
    QCollator collator{QLocale(QLocale::Spanish)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so items whose names compare equal stay in the order they came in.
    std::stable_sort(items.begin(), items.end(), [&](const CodedName& a, const CodedName& b) {
        return collator.compare(a.nombre, b.nombre) < 0;
    });
}

} // namespace tramidoc
