#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tramidoc {

// The ODBC data-source lists of the driver manager: each data source name with the
// description it gives, which is the name of its driver.
struct DataSource {
    QString name;
    QString description;
};

namespace data_sources {

std::vector<DataSource> user();
std::vector<DataSource> system();

// The description of `alias` (compared without regard to case): the user's list first, then
// the system's; nullopt when neither holds it.
std::optional<QString> driverDescription(const QString& alias);

// The database product named by a driver description, by the table of texts it may contain
// (the last matching row wins); empty when none matches.
QString productFromDescription(const QString& description);

// The product behind a data source name; empty for a name that is not registered.
QString productOfAlias(const QString& alias);

// A data source of SQLite's driver: its database file and whether a missing file is created.
struct SqliteSource {
    QString file;
    bool create = true;
};
// The SQLite file a data source names, when its driver (by `description`) is SQLite's.
std::optional<SqliteSource> sqliteSource(const QString& alias, const QString& description);

} // namespace data_sources

} // namespace tramidoc
