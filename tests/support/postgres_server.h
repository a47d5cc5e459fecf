#pragma once

#include "support/odbc_data_sources.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace tramidoc::test {

// A throwaway PostgreSQL server on a free loopback port, its data and socket in a temporary
// folder; started as an unprivileged user when the test runs as root, stopped when it goes.
// The superuser is "sysdba" with password authentication.
class PostgresServer {
public:
    explicit PostgresServer(QString password);
    ~PostgresServer();
    Q_DISABLE_COPY_MOVE(PostgresServer)

    // False with the reason in error() when the server could not be set up.
    bool start();
    void stop();
    // Starts a stopped server again on its port and data, as a restart of the service does;
    // false with the reason in error() when it does not come up.
    bool resume();

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] const QString& error() const { return error_; }
    [[nodiscard]] static QString user() { return QStringLiteral("sysdba"); }
    // Attributes of an ODBC data source for this server (driver "PostgreSQL Unicode").
    [[nodiscard]] OdbcDataSources::Attributes dataSourceAttributes() const;

private:
    bool run(const QString& program, const QStringList& arguments, int timeoutMs);
    bool waitUntilReady();
    bool launch();

    QString password_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> server_;
    QString binDir_;
    int port_ = 0;
    QString error_;
};

} // namespace tramidoc::test
