#pragma once

#include <QProcess>
#include <QString>

namespace tramidoc::test {

// A real FTP server (pyftpdlib under Debian's Python) on 127.0.0.1 and a free port, serving
// `root` to one user and to anonymous; it stops when the object goes.
class FtpServer {
public:
    FtpServer(const QString& root, const QString& user, const QString& password);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;
    FtpServer(FtpServer&&) = delete;
    FtpServer& operator=(FtpServer&&) = delete;

    [[nodiscard]] bool started() const { return port_ > 0; }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] QString error() const { return error_; }

private:
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace tramidoc::test
