#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace tramidoc {

// Registers a data source in the user's ODBC list ($ODBCINI, else ~/.odbc.ini) through the
// driver manager's own configuration calls.
void registerUserDataSource(const QString& name, const QString& driver,
                            const std::vector<std::pair<QString, QString>>& attributes);

} // namespace tramidoc
