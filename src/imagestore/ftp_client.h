#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace tramidoc {

// Where and how the image server is reached.
struct FtpSettings {
    QString host;
    int port = 21;
    QString user = QStringLiteral("anonymous");
    QString password = QStringLiteral("anonymous");
    bool passive = true;
    int connectTimeout = 30;          // seconds to reach the server and log in
    int idleTimeout = 120;            // seconds a transfer or an answer may stall
    qint64 maxDownload = 512LL << 20; // bytes; a larger download is refused
};

// The image server of the configuration: host and port from the catalogue's configuration; the
// user from the setting CONFIGURACION/USERFTP and the password PASSFTP from the secret store
// (each "anonymous" when empty); active mode when CONFIGURACION/TIPO is "1", passive otherwise.
// CONFIGURACION/FTP_ESPERA_CONEXION and FTP_ESPERA_INACTIVA (seconds) and FTP_MAXIMO_MB replace
// the defaults above when they hold a positive number.
FtpSettings readFtpSettings(const QString& ip, int port);

// An FTP connection over libcurl: binary transfers of whole files in the login directory. The
// connection stays open between transfers; each operation connects when it is not. Failures
// raise Error with libcurl's reason (never the password).
class FtpClient {
public:
    explicit FtpClient(FtpSettings settings);
    ~FtpClient();
    Q_DISABLE_COPY_MOVE(FtpClient)

    void connect();
    void disconnect();
    [[nodiscard]] bool connected() const { return connected_; }
    [[nodiscard]] const FtpSettings& settings() const { return settings_; }

    // Replaces any file of that name; the former file stays whole until the new one is.
    void store(const QString& name, const QByteArray& data);
    QByteArray retrieve(const QString& name);
    void remove(const QString& name);
    // Whether the file is on the server; other failures raise.
    bool exists(const QString& name);
    // The names of the files in the login directory.
    QStringList names();

    // Asked, from the thread doing the work, at least once a second while an operation waits;
    // true gives the operation up as a failure. Empty: never given up.
    void setAbort(std::function<bool()> shouldStop) { abort_ = std::move(shouldStop); }

private:
    struct Handle;
    // libcurl's result code.
    int attempt(const QString& path);
    void perform(const QString& what, const QString& path);
    int upload(const QString& path, const QByteArray& data, const QList<QByteArray>& after);
    [[noreturn]] void fail(const QString& what) const;
    [[nodiscard]] QByteArray url(const QString& path) const;

    FtpSettings settings_;
    std::unique_ptr<Handle> handle_;
    bool connected_ = false;
    bool renameRefused_ = false; // the account may store but not rename
    QString detail_;             // libcurl's reason for the last failure
    bool tooLarge_ = false;      // the last download passed maxDownload
    std::function<bool()> abort_;
};

} // namespace tramidoc
