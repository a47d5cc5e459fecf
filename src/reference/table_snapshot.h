#pragma once

#include "data/imp_query.h"
#include "data/query_field.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace tramidoc {

// One column of a snapshot: its upper-case name and the source's declared size.
struct TCampo {
    QString Nombre;
    QString FieldName;
    FieldType Type = FieldType::String;
    qint64 Largo = 0;
};

// The column map of a snapshot, in source order.
class TCampos {
public:
    void add(TCampo campo) { items_.push_back(std::move(campo)); }
    [[nodiscard]] const TCampo& get_item(int i) const { return items_.at(static_cast<size_t>(i)); }
    [[nodiscard]] int count() const { return static_cast<int>(items_.size()); }
    // The mapped name of the last entry called `FieldName` (any case); empty when none.
    [[nodiscard]] QString Doy_Nombre(const QString& FieldName) const;
    // Position of that last entry; -1 when none.
    [[nodiscard]] int indexOf(const QString& FieldName) const;
    void clear() { items_.clear(); }

private:
    std::vector<TCampo> items_;
};

// A name with the code a list item carries: an integer code, or a text code.
struct CodedName {
    QString nombre;
    QVariant codigo;
};

// An in-memory copy of a small code table, answering lookups without a statement.
class TImpClientDataset {
public:
    bool activa = false;
    bool usar_Codigo = false;
    int Largo_Codigo = 0;
    QString TableName;
    QString Query;
    TImpQuery* ConsData = nullptr; // belongs to the owner of the copy
    TCampos campos;
    std::vector<std::vector<std::optional<QString>>> rows;
    // The first row of each integer code, as a walk from the first row finds it: names are
    // looked up once per row of a long list.
    QHash<int, size_t> firstRowOfCode;

    // The value of a row's column (by name, any case); nullopt for NULL or no such column.
    [[nodiscard]] std::optional<QString> value(size_t row, const QString& column) const;
};

// Builds table snapshots and answers lookups on them.
class TImpDataSet {
public:
    // A snapshot of `Tabla` read through `Cons`; an inactive, empty one when it cannot be read.
    static TImpClientDataset CreateDataSet(const QString& Tabla, TImpQuery& Cons,
                                           const QString& orden = {}, bool Cod = false,
                                           int largo = 0, const QString& where = {});
    // Reloads the copy when its table's stamp says it changed.
    static void ValidData(TImpClientDataset& Data);
    static int doy_codigo(const QString& nombre, const TImpClientDataset& data);
    static QString doy_nombre(int codigo, const TImpClientDataset& data);
    // Refreshes, then gives the names with their codes, sorted; nothing when inactive.
    static std::vector<CodedName> cargo_combo_nombre(TImpClientDataset& data);

private:
    // Runs the statement and reads its rows into the copy (the column map only when it is empty).
    static void llenar_copia(TImpClientDataset& data, const QStringList& sql);
};

// Sorts list items by name as a person reads them (accents and case folded).
void sortByName(std::vector<CodedName>& items);

} // namespace tramidoc
