#pragma once

#include "support/isolated_environment.h"
#include "support/mariadb_server.h"
#include "support/odbc_data_sources.h"
#include "support/postgres_server.h"
#include "support/test_engine.h"

#include <QString>

#include <memory>

namespace tramidoc {
class DBConn;
}

namespace tramidoc::test {

// Fresh empty databases on the engine the suite runs on (testEngine()): one throwaway PostgreSQL
// or MariaDB server for the process, or SQLite files. Each database gets a data source of its
// own, so the driver manager's cache of data-source entries never hands out a stale one.
class EngineDatabases {
public:
    EngineDatabases();
    ~EngineDatabases();
    Q_DISABLE_COPY_MOVE(EngineDatabases)

    // False, with the reason in error(), when the engine could not be started.
    bool start();
    [[nodiscard]] const QString& error() const { return error_; }

    // A new empty database registered as a user data source; its alias.
    QString freshDataSource();
    // The loopback port of the process's server; 0 on SQLite.
    [[nodiscard]] int serverPort() const;
    // Another data source for the database of the server's data source `alias`, reached on
    // loopback at `port` (a relay's); its alias.
    QString dataSourceAt(const QString& alias, int port);
    // Connects `db` to a new empty database as "sysdba"; raises nothing, answers false.
    bool connectFresh(DBConn& db);
    // A connection as "sysdba" to the data source `alias`; null when it refuses.
    [[nodiscard]] static std::unique_ptr<DBConn> connectTo(const QString& alias);

    // "POSTGRESQL", "MYSQL" or "SQLITE": the product the connection reports.
    [[nodiscard]] static QString product() { return productOf(testEngine()); }
    [[nodiscard]] static QString password() { return QStringLiteral("quillwort"); }

    [[nodiscard]] IsolatedEnvironment& environment() { return *env_; }
    // The suite's PostgreSQL server; null on the other engines.
    [[nodiscard]] PostgresServer* postgres() const { return server_.get(); }
    [[nodiscard]] OdbcDataSources& sources() { return *sources_; }

private:
    std::unique_ptr<IsolatedEnvironment> env_;
    std::unique_ptr<OdbcDataSources> sources_;
    std::unique_ptr<PostgresServer> server_;
    std::unique_ptr<MariaDbServer> mariadb_;
    Engine engine_ = testEngine();
    int count_ = 0;
    QString error_;
};

// The statements of support/statements.h on a test's own connection `db_`.
class StatementHelpers {
protected:
    std::unique_ptr<DBConn> db_;

    void exec(const QString& statement, bool stamped = false) const;
    [[nodiscard]] QString scalar(const QString& statement) const;
    [[nodiscard]] bool opens(const QString& statement) const;
};

// A suite run once per engine: one engine for the process, a fresh database per case.
class EngineSuite : public StatementHelpers {
protected:
    std::unique_ptr<EngineDatabases> engine_;

    // Starts the engine; false, with the reason in engine_->error(), when it could not.
    [[nodiscard]] bool startEngine();
    // A new connection in db_ to a new empty database; false when it could not connect.
    [[nodiscard]] bool connectFresh();
};

} // namespace tramidoc::test
