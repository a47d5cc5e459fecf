#pragma once

#include <QProcess>
#include <QString>

namespace tramidoc::test {

// A real FTP server (pyftpdlib under Debian's Python) on 127.0.0.1 and a free port, serving
// `root` to one user, to anonymous and to the two accounts below (with the same password as the
// user); it stops when the object goes.
class FtpServer {
public:
    // May list, read and store, but neither rename nor delete.
    static constexpr const char* kStoreOnlyUser = "soloalta";
    // Every right, but the server drops the connection in the middle of each upload.
    static constexpr const char* kDroppingUser = "corta";
    // Every right, but a file asked for never comes: the server opens the transfer and stalls.
    static constexpr const char* kStallingUser = "lento";

    FtpServer(const QString& root, const QString& user, const QString& password);
    ~FtpServer();
    Q_DISABLE_COPY_MOVE(FtpServer)

    [[nodiscard]] bool started() const { return port_ > 0; }
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] QString error() const { return error_; }
    // Ends the server at once, as a crash or an outage would; the port stays known.
    void stop();

private:
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace tramidoc::test
