#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace tramidoc::test {

class IsolatedEnvironment;

// Private ODBC lists for one test: ODBCSYSINI points at a folder with the installed drivers
// and a system data-source list, ODBCINI at a user list, both inside the isolated folder.
// The driver manager keeps the first ODBCSYSINI of the process and caches each data source's
// entries for 20 seconds: make one per test process and give every case names of its own.
class OdbcDataSources {
public:
    using Attributes = std::vector<std::pair<QString, QString>>;

    explicit OdbcDataSources(IsolatedEnvironment& env);

    // A data source for the user (or for the system) with the named driver ("SQLite3",
    // "PostgreSQL Unicode", "MariaDB Unicode", "MDBTools").
    void addUser(const QString& name, const QString& driver, const Attributes& attributes);
    void addSystem(const QString& name, const QString& driver, const Attributes& attributes);
    // A user data source on an SQLite file (created on first connect).
    void addSqlite(const QString& name, const QString& file);
    // The same read through SQLite's ODBC driver, which the program otherwise leaves aside: the
    // driver registered again under a name of its own.
    void addSqliteThroughOdbc(const QString& name, const QString& file);
    void removeUser(const QString& name);

    [[nodiscard]] QString userFile() const { return userFile_; }
    [[nodiscard]] QString systemFolder() const { return systemFolder_; }

    // The driver library for a driver name, as odbcinst.ini names it; empty if not installed.
    static QString driverLibrary(const QString& driver);

private:
    static void append(const QString& file, const QString& name, const QString& driver,
                       const Attributes& attributes);
    QString userFile_;
    QString systemFolder_;
};

} // namespace tramidoc::test
