#pragma once

#include "data/imp_query.h"
#include "reference/table_snapshot.h"

namespace tramidoc {

class DBConn;

// Countries by their integer code (DUA00007), answered from a snapshot that reloads itself
// when the table's stamp changes.
class TPaises {
public:
    explicit TPaises(DBConn& Db);

    [[nodiscard]] QString doy_nombre(int codigo) const;
    [[nodiscard]] int doy_codigo(const QString& n) const;
    // Refreshes when the table changed, then every country by name with its code.
    std::vector<CodedName> cargo_combo();

private:
    TImpQuery cons_;
    TImpClientDataset data_;
};

} // namespace tramidoc
