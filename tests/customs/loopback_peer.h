#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tramidoc::test {

// A peer process on loopback (a Python helper of this folder) that prints its port on its first
// line; stopped when the object goes.
class LoopbackPeer {
public:
    // Runs tests/customs/<script> with `arguments` under Debian's Python.
    LoopbackPeer(const QString& script, const QStringList& arguments);
    ~LoopbackPeer();
    Q_DISABLE_COPY_MOVE(LoopbackPeer)

    // 0 when the peer did not start; `failure` then says why.
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] const QString& failure() const { return failure_; }

private:
    QProcess process_;
    int port_ = 0;
    QString failure_;
};

// A test CA and a server certificate it signed for 127.0.0.1, made with the openssl tool.
struct ServerCertificates {
    QString caFile;
    QString serverCertificate;
    QString serverKey;
    QString failure;

    static ServerCertificates make(const QString& folder);
};

} // namespace tramidoc::test
