#pragma once

#include "support/odbc_data_sources.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace tramidoc::test {

// A throwaway MariaDB server on a free loopback port, its data and socket in a temporary
// folder; run as an unprivileged user when the test runs as root, shut down when it goes.
// It holds the account "sysdba" with the given password and an empty database "tramidoc".
class MariaDbServer {
public:
    explicit MariaDbServer(QString password);
    ~MariaDbServer();
    Q_DISABLE_COPY_MOVE(MariaDbServer)

    // False with the reason in error() when the server could not be set up.
    bool start();
    void stop();

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] const QString& error() const { return error_; }
    // Attributes of an ODBC data source for this server (driver "MariaDB Unicode").
    [[nodiscard]] OdbcDataSources::Attributes dataSourceAttributes() const;

private:
    bool run(const QString& program, const QStringList& arguments, int timeoutMs,
             const QByteArray& input = {});
    [[nodiscard]] QStringList clientArguments() const;

    QString password_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> server_;
    int port_ = 0;
    QString error_;
};

} // namespace tramidoc::test
