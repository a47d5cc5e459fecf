#include "images/ftp_client.h"

#include "common/error.h"
#include "common/secret_store.h"
#include "common/settings_store.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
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

// A positive whole number of the settings, else `porDefecto`.
qint64 leoPositivo(const QString& clave, qint64 porDefecto)
{
    bool ok = false;
    const qint64 valor = leo_ini({}, kConfiguracion, clave).trimmed().toLongLong(&ok);
    return ok && valor > 0 ? valor : porDefecto;
}

// An FTP command for a quote list; a line break would smuggle in a command of its own.
QByteArray orden(const char* verbo, const QString& nombre)
{
    const QByteArray texto = QByteArray(verbo) + ' ' + nombre.toUtf8();
    if (texto.contains('\r') || texto.contains('\n')) {
        throw Error(QStringLiteral("Nombre de archivo no válido: ") + nombre);
    }
    return texto;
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

// Where what nobody asked for goes (the facts libcurl writes for a file it does not fetch).
size_t descartar(char* /*origen*/, size_t tamano, size_t cantidad, void* /*usuario*/)
{
    return tamano * cantidad;
}

struct Bajada {
    QByteArray* datos = nullptr;
    qint64 maximo = 0;
    bool* excedido = nullptr;
};

size_t escribirBajada(char* origen, size_t tamano, size_t cantidad, void* usuario)
{
    auto* bajada = static_cast<Bajada*>(usuario);
    const auto cuantos = static_cast<qint64>(tamano * cantidad);
    // The server's announced size is not always there: the cap holds on the bytes themselves.
    if (bajada->datos->size() + cuantos > bajada->maximo) {
        *bajada->excedido = true;
        return 0;
    }
    bajada->datos->append(origen, static_cast<qsizetype>(cuantos));
    return tamano * cantidad;
}

// The quote list libcurl sends after a transfer, freed with it.
class ListaOrdenes {
public:
    explicit ListaOrdenes(const QList<QByteArray>& ordenes)
    {
        for (const QByteArray& o : ordenes) {
            lista_ = curl_slist_append(lista_, o.constData());
        }
    }
    ~ListaOrdenes() { curl_slist_free_all(lista_); }
    ListaOrdenes(const ListaOrdenes&) = delete;
    ListaOrdenes& operator=(const ListaOrdenes&) = delete;
    ListaOrdenes(ListaOrdenes&&) = delete;
    ListaOrdenes& operator=(ListaOrdenes&&) = delete;

    [[nodiscard]] curl_slist* get() const { return lista_; }

private:
    curl_slist* lista_ = nullptr;
};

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
    constexpr qint64 kMaximoSegundos = 24 * 3600;
    c.espera_conexion = static_cast<int>(std::min(
        leoPositivo(QStringLiteral("FTP_ESPERA_CONEXION"), c.espera_conexion), kMaximoSegundos));
    c.espera_inactiva = static_cast<int>(std::min(
        leoPositivo(QStringLiteral("FTP_ESPERA_INACTIVA"), c.espera_inactiva), kMaximoSegundos));
    constexpr qint64 kMaximoMb = 1LL << 20;
    c.maximo_bajada =
        std::min(leoPositivo(QStringLiteral("FTP_MAXIMO_MB"), c.maximo_bajada >> 20), kMaximoMb)
        << 20;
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
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, descartar);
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

int FtpClient::attempt(const QString& path)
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
    // A server that is down, stalled or silent must not hang the program for ever.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(configuration_.espera_conexion));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(configuration_.espera_inactiva));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(configuration_.espera_inactiva));
    handle_->error[0] = '\0';
    const CURLcode resultado = curl_easy_perform(c);
    // Whatever the operation, the next one starts from a clean slate but keeps the connection.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 0L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(c, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, descartar);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
    if (resultado == CURLE_OK) {
        connected_ = true;
        return resultado;
    }
    detail_ = handle_->error[0] != '\0' ? QString::fromUtf8(handle_->error.data())
                                        : QString::fromUtf8(curl_easy_strerror(resultado));
    if (resultado == CURLE_COULDNT_CONNECT || resultado == CURLE_LOGIN_DENIED ||
        resultado == CURLE_OPERATION_TIMEDOUT || resultado == CURLE_COULDNT_RESOLVE_HOST ||
        resultado == CURLE_SEND_ERROR || resultado == CURLE_RECV_ERROR ||
        resultado == CURLE_WEIRD_SERVER_REPLY || resultado == CURLE_GOT_NOTHING) {
        connected_ = false;
    }
    return resultado;
}

void FtpClient::fail(const QString& what) const
{
    throw Error(what + QStringLiteral(": ") + detail_);
}

void FtpClient::perform(const QString& what, const QString& path)
{
    if (attempt(path) != CURLE_OK) {
        fail(what);
    }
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

int FtpClient::upload(const QString& path, const QByteArray& data, const QList<QByteArray>& after)
{
    const ListaOrdenes despues(after);
    Subida subida{&data, 0};
    CURL* c = handle_->curl;
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, leerSubida);
    curl_easy_setopt(c, CURLOPT_READDATA, &subida);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, despues.get());
    return attempt(path);
}

void FtpClient::store(const QString& name, const QByteArray& data)
{
    const QString what =
        QStringLiteral("No se pudo enviar ") + name + QStringLiteral(" al servidor FTP");
    const QString temporal = name + QStringLiteral(".part");
    const QByteArray renombrar = orden("RNTO", name);
    QList<QByteArray> despues;
    if (!renameRefused_) {
        // Sent under a temporary name and renamed over the former file only once it is whole: a
        // broken upload leaves the former image as it was.
        const int resultado = upload(temporal, data, {orden("RNFR", temporal), renombrar});
        if (resultado == CURLE_OK) {
            return;
        }
        if (resultado != CURLE_QUOTE_ERROR) {
            fail(what);
        }
        // The upload arrived but the rename was refused (an account that may store but not
        // rename, or a server that will not rename over a file): the file goes under its own
        // name, now and for the rest of the connection. "*" lets the clean-up fail quietly.
        renameRefused_ = true;
        despues.append(orden("*DELE", temporal));
    }
    if (upload(name, data, despues) != CURLE_OK) {
        fail(what);
    }
}

QByteArray FtpClient::retrieve(const QString& name)
{
    QByteArray datos;
    tooLarge_ = false;
    Bajada bajada{&datos, configuration_.maximo_bajada, &tooLarge_};
    CURL* c = handle_->curl;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, escribirBajada);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &bajada);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(configuration_.maximo_bajada));
    const int resultado = attempt(name);
    if (resultado != CURLE_OK) {
        if (tooLarge_ || resultado == CURLE_FILESIZE_EXCEEDED) {
            detail_ = QStringLiteral("el archivo supera el máximo de ") +
                      QString::number(configuration_.maximo_bajada >> 20) + QStringLiteral(" MB");
        }
        fail(QStringLiteral("No se pudo obtener ") + name + QStringLiteral(" del servidor FTP"));
    }
    return datos;
}

void FtpClient::remove(const QString& name)
{
    const ListaOrdenes ordenes({orden("DELE", name)});
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, ordenes.get());
    perform(QStringLiteral("No se pudo borrar ") + name + QStringLiteral(" del servidor FTP"),
            QString());
}

bool FtpClient::exists(const QString& name)
{
    // SIZE and MDTM of the file, without fetching it.
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle_->curl, CURLOPT_FILETIME, 1L);
    const int resultado = attempt(name);
    if (resultado == CURLE_REMOTE_FILE_NOT_FOUND) {
        return false;
    }
    if (resultado != CURLE_OK) {
        fail(QStringLiteral("No se pudo consultar ") + name +
             QStringLiteral(" en el servidor FTP"));
    }
    return true;
}

} // namespace tramidoc
