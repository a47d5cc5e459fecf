#pragma once

#include "data/imp_query.h"
#include "reference/table_snapshot.h"

#include <QString>
#include <QStringList>

namespace tramidoc {

class DBConn;

// The types of scanned documents, with their customs codes: DUA00175 for the RADE channel,
// DUA00150 otherwise.
class __tipo_doc_scan { // NOLINT(bugprone-reserved-identifier): the system's own name
public:
    // Gives DUA00150 its customs-code column when it lacks one.
    explicit __tipo_doc_scan(DBConn& db);

    // One blank when the code has no row.
    QString doy_nombre(int c, bool rade);
    QString doy_codigo_dna(int c, bool rade);
    int doy_codigo(const QString& n, bool rade);
    int doy_codigo_por_Doc_DNA(const QString& n, bool rade);
    QStringList cargo_combo(bool rade);
    QStringList cargo_combo_cod(bool rade);
    // Name and code of every type, by name: for lists that carry the code.
    std::vector<CodedName> codedNames(bool rade);
    // The connection the lists are read on.
    [[nodiscard]] DBConn& database() const { return cons_.Database(); }

private:
    QString text(const QStringList& sql, const QString& missing);
    int number(const QStringList& sql, const sql::Bindings& values = {});
    QStringList column(const QStringList& sql);

    TImpQuery cons_;
};

// Identity document types (DUA00006), read once per run; code 0 is internal.
class Ttipo_doc {
public:
    Ttipo_doc(DBConn& db, bool Cod = false);

    [[nodiscard]] QString doy_nombre(int cod) const;
    [[nodiscard]] int doy_codigo(const QString& nom) const;
    // Every type but the internal code 0, in table order.
    [[nodiscard]] std::vector<CodedName> cargo_combo_sin_interno() const;

private:
    TImpQuery cons_;
    TImpClientDataset data_;
};

} // namespace tramidoc
