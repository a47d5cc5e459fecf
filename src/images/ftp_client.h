#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace tramidoc {

// Where and how the image server is reached.
struct ConfiguracionFtp {
    QString host;
    int puerto = 21;
    QString usuario = QStringLiteral("anonymous");
    QString clave = QStringLiteral("anonymous");
    bool pasivo = true;
};

// The image server of the configuration: host and port from the catalogue's configuration; the
// user from the setting CONFIGURACION/USERFTP and the password PASSFTP from the secret store
// (each "anonymous" when empty); active mode when CONFIGURACION/TIPO is "1", passive otherwise.
ConfiguracionFtp leo_configuracion_ftp(const QString& ip, int puerto);

// An FTP connection over libcurl: binary transfers of whole files in the login directory. The
// connection stays open between transfers; each operation connects when it is not. Failures
// raise Error with libcurl's reason (never the password).
class FtpClient {
public:
    explicit FtpClient(ConfiguracionFtp configuracion);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;
    FtpClient(FtpClient&&) = delete;
    FtpClient& operator=(FtpClient&&) = delete;

    void connect();
    void disconnect();
    [[nodiscard]] bool connected() const { return connected_; }
    [[nodiscard]] const ConfiguracionFtp& configuration() const { return configuration_; }

    // Replaces any file of that name.
    void store(const QString& name, const QByteArray& data);
    QByteArray retrieve(const QString& name);
    void remove(const QString& name);

private:
    struct Handle;
    void perform(const QString& what, const QString& path);
    [[nodiscard]] QByteArray url(const QString& path) const;

    ConfiguracionFtp configuration_;
    std::unique_ptr<Handle> handle_;
    bool connected_ = false;
};

} // namespace tramidoc
