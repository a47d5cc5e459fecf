#include "images/ftp_client.h"

#include "common/error.h"
#include "common/secret_store.h"
#include "common/settings_store.h"

#include <QUrl>

#include <curl/curl.h>

#include <array>
#include <cstring>

namespace tramidoc {

namespace {

const QString kConfiguracion = QStringLiteral("CONFIGURACION");

void iniciarCurl()
{
    static const CURLcode resultado = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (resultado != CURLE_OK) {
        throw Error(QStringLiteral("No se pudo iniciar libcurl"));
    }
}

struct Subida {
    const QByteArray* datos = nullptr;
    qsizetype posicion = 0;
};

size_t leerSubida(char* destino, size_t tamano, size_t cantidad, void* usuario)
{
    auto* subida = static_cast<Subida*>(usuario);
    const qsizetype resto = subida->datos->size() - subida->posicion;
    const auto cuantos =
        static_cast<qsizetype>(std::min<size_t>(tamano * cantidad, static_cast<size_t>(resto)));
    std::memcpy(destino, subida->datos->constData() + subida->posicion,
                static_cast<size_t>(cuantos));
    subida->posicion += cuantos;
    return static_cast<size_t>(cuantos);
}

size_t escribirBajada(char* origen, size_t tamano, size_t cantidad, void* usuario)
{
    static_cast<QByteArray*>(usuario)->append(origen, static_cast<qsizetype>(tamano) *
                                                          static_cast<qsizetype>(cantidad));
    return tamano * cantidad;
}

} // namespace

ConfiguracionFtp leo_configuracion_ftp(const QString& ip, int puerto)
{
    ConfiguracionFtp c;
    c.host = ip;
    c.puerto = puerto;
    const QString usuario = leo_ini({}, kConfiguracion, QStringLiteral("USERFTP"));
    // The password lives in the secret store, never in the plain settings.
    const QString clave =
        secret_store::lookup(QStringLiteral("Norvalia"), QStringLiteral("PASSFTP"))
            .value_or(QString());
    if (!usuario.isEmpty()) {
        c.usuario = usuario;
    }
    if (!clave.isEmpty()) {
        c.clave = clave;
    }
    c.pasivo = leo_ini({}, kConfiguracion, QStringLiteral("TIPO")) != QStringLiteral("1");
    return c;
}

struct FtpClient::Handle {
    Handle()
    {
        iniciarCurl();
        curl = curl_easy_init();
        if (curl == nullptr) {
            throw Error(QStringLiteral("No se pudo crear el cliente FTP"));
        }
    }
    ~Handle() { curl_easy_cleanup(curl); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&&) = delete;
    Handle& operator=(Handle&&) = delete;

    CURL* curl = nullptr;
    std::array<char, CURL_ERROR_SIZE> error{};
};

FtpClient::FtpClient(ConfiguracionFtp configuracion)
    : configuration_(std::move(configuracion)), handle_(std::make_unique<Handle>())
{
}

FtpClient::~FtpClient() = default;

QByteArray FtpClient::url(const QString& path) const
{
    QUrl u;
    u.setScheme(QStringLiteral("ftp"));
    u.setHost(configuration_.host);
    u.setPort(configuration_.puerto);
    // A leading "/" only separates the host: the path stays relative to the login directory.
    u.setPath(QStringLiteral("/") + path);
    return u.toEncoded();
}

void FtpClient::perform(const QString& what, const QString& path)
{
    CURL* c = handle_->curl;
    const QByteArray direccion = url(path);
    const QByteArray usuario = configuration_.usuario.toUtf8();
    const QByteArray clave = configuration_.clave.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, direccion.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, clave.constData());
    curl_easy_setopt(c, CURLOPT_FTPPORT,
                     configuration_.pasivo ? static_cast<const char*>(nullptr) : "-");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, handle_->error.data());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A stalled server must not hang the program for ever.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    handle_->error[0] = '\0';
    const CURLcode resultado = curl_easy_perform(c);
    // Whatever the operation, the next one starts from a clean slate but keeps the connection.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
    if (resultado != CURLE_OK) {
        const QString detalle = handle_->error[0] != '\0'
                                    ? QString::fromUtf8(handle_->error.data())
                                    : QString::fromUtf8(curl_easy_strerror(resultado));
        if (resultado == CURLE_COULDNT_CONNECT || resultado == CURLE_LOGIN_DENIED ||
            resultado == CURLE_OPERATION_TIMEDOUT || resultado == CURLE_COULDNT_RESOLVE_HOST ||
            resultado == CURLE_SEND_ERROR || resultado == CURLE_RECV_ERROR) {
            connected_ = false;
        }
        throw Error(what + QStringLiteral(": ") + detalle);
    }
    connected_ = true;
}

void FtpClient::connect()
{
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    perform(QStringLiteral("No se pudo conectar con el servidor FTP ") + configuration_.host,
            QString());
}

void FtpClient::disconnect()
{
    // A new handle drops the cached connection.
    handle_ = std::make_unique<Handle>();
    connected_ = false;
}

void FtpClient::store(const QString& name, const QByteArray& data)
{
    // Sent under a temporary name and renamed over the old file only once it is whole: a broken
    // upload never leaves half an image in place of the former one. "*" lets the delete fail
    // when there is nothing to replace (servers that refuse to rename over a file need it).
    const QByteArray temporal = (name + QStringLiteral(".part")).toUtf8();
    const QByteArray definitivo = name.toUtf8();
    if (definitivo.contains('\r') || definitivo.contains('\n')) {
        throw Error(QStringLiteral("Nombre de archivo no válido: ") + name);
    }
    curl_slist* despues = nullptr;
    despues = curl_slist_append(despues,
                                QByteArray(QByteArrayLiteral("*DELE ") + definitivo).constData());
    despues =
        curl_slist_append(despues, QByteArray(QByteArrayLiteral("RNFR ") + temporal).constData());
    despues =
        curl_slist_append(despues, QByteArray(QByteArrayLiteral("RNTO ") + definitivo).constData());
    Subida subida{&data, 0};
    CURL* c = handle_->curl;
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, leerSubida);
    curl_easy_setopt(c, CURLOPT_READDATA, &subida);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, despues);
    try {
        perform(QStringLiteral("No se pudo enviar ") + name + QStringLiteral(" al servidor FTP"),
                QString::fromUtf8(temporal));
    } catch (...) {
        curl_slist_free_all(despues);
        throw;
    }
    curl_slist_free_all(despues);
}

QByteArray FtpClient::retrieve(const QString& name)
{
    QByteArray datos;
    CURL* c = handle_->curl;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, escribirBajada);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &datos);
    perform(QStringLiteral("No se pudo obtener ") + name + QStringLiteral(" del servidor FTP"),
            name);
    return datos;
}

void FtpClient::remove(const QString& name)
{
    const QByteArray orden = QByteArrayLiteral("DELE ") + name.toUtf8();
    if (orden.contains('\r') || orden.contains('\n')) {
        throw Error(QStringLiteral("Nombre de archivo no válido: ") + name);
    }
    curl_slist* ordenes = curl_slist_append(nullptr, orden.constData());
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, ordenes);
    try {
        perform(QStringLiteral("No se pudo borrar ") + name + QStringLiteral(" del servidor FTP"),
                QString());
    } catch (...) {
        curl_slist_free_all(ordenes);
        throw;
    }
    curl_slist_free_all(ordenes);
}

} // namespace tramidoc
