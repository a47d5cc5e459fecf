#include "imagestore/ftp_client.h"

#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "common/secret_store.h"
#include "common/settings_store.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace tramidoc {

namespace {

const QString kSettingsSection = QStringLiteral("CONFIGURACION");

void initCurl()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw Error(QStringLiteral("No se pudo iniciar libcurl"));
    }
}

// A positive whole number of the settings, else `fallback`.
qint64 readPositive(const QString& key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = leo_ini({}, kSettingsSection, key).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// An FTP command for a quote list; a line break would smuggle in a command of its own.
QByteArray command(const char* verb, const QString& name)
{
    const QByteArray text = QByteArray(verb) + ' ' + name.toUtf8();
    if (text.contains('\r') || text.contains('\n')) {
        throw Error(QStringLiteral("Nombre de archivo no válido: ") + name);
    }
    return text;
}

struct Upload {
    const QByteArray* data = nullptr;
    qsizetype position = 0;
};

size_t readUpload(char* target, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype left = upload->data->size() - upload->position;
    const auto taken =
        static_cast<qsizetype>(std::min<size_t>(size * count, static_cast<size_t>(left)));
    std::memcpy(target, upload->data->constData() + upload->position, static_cast<size_t>(taken));
    upload->position += taken;
    return static_cast<size_t>(taken);
}

// libcurl's progress hook: a non-zero answer gives the transfer up.
int askAbort(void* user, curl_off_t /*downTotal*/, curl_off_t /*downNow*/, curl_off_t /*upTotal*/,
             curl_off_t /*upNow*/)
{
    return (*static_cast<const std::function<bool()>*>(user))() ? 1 : 0;
}

// Where what nobody asked for goes (the facts libcurl writes for a file it does not fetch).
size_t discard(char* /*source*/, size_t size, size_t count, void* /*user*/)
{
    return size * count;
}

struct Download {
    QByteArray* data = nullptr;
    qint64 limit = 0;
    bool* exceeded = nullptr;
};

size_t writeDownload(char* source, size_t size, size_t count, void* user)
{
    auto* download = static_cast<Download*>(user);
    const qint64 taken = static_cast<qint64>(size) * static_cast<qint64>(count);
    // The server's announced size is not always there: the cap holds on the bytes themselves.
    if (download->data->size() + taken > download->limit) {
        *download->exceeded = true;
        return 0;
    }
    download->data->append(source, static_cast<qsizetype>(taken));
    return size * count;
}

// The quote list libcurl sends after a transfer, freed with it.
class CommandList {
public:
    explicit CommandList(const QList<QByteArray>& commands)
    {
        for (const QByteArray& o : commands) {
            list_ = curl_slist_append(list_, o.constData());
        }
    }
    ~CommandList() { curl_slist_free_all(list_); }
    Q_DISABLE_COPY_MOVE(CommandList)

    [[nodiscard]] curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

} // namespace

FtpSettings readFtpSettings(const QString& ip, int port)
{
    FtpSettings c;
    c.host = ip;
    c.port = port;
    const QString user = setting_keys::kFtpUser.read();
    // The password lives in the secret store, never in the plain settings.
    const QString password =
        secret_store::lookup(QStringLiteral("Norvalia"), QStringLiteral("PASSFTP"))
            .value_or(QString());
    if (!user.isEmpty()) {
        c.user = user;
    }
    if (!password.isEmpty()) {
        c.password = password;
    }
    c.passive = leo_ini({}, kSettingsSection, QStringLiteral("TIPO")) != QStringLiteral("1");
    constexpr qint64 kMaxSeconds = qint64{24} * 3600;
    c.connectTimeout = static_cast<int>(std::min(
        readPositive(QStringLiteral("FTP_ESPERA_CONEXION"), c.connectTimeout), kMaxSeconds));
    c.idleTimeout = static_cast<int>(
        std::min(readPositive(QStringLiteral("FTP_ESPERA_INACTIVA"), c.idleTimeout), kMaxSeconds));
    constexpr qint64 kMaxMegabytes = 1LL << 20;
    c.maxDownload =
        std::min(readPositive(QStringLiteral("FTP_MAXIMO_MB"), c.maxDownload >> 20), kMaxMegabytes)
        << 20;
    return c;
}

struct FtpClient::Handle {
    Handle()
    {
        initCurl();
        curl = curl_easy_init();
        if (curl == nullptr) {
            throw Error(QStringLiteral("No se pudo crear el cliente FTP"));
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    }
    ~Handle() { curl_easy_cleanup(curl); }
    Q_DISABLE_COPY_MOVE(Handle)

    CURL* curl = nullptr;
    std::array<char, CURL_ERROR_SIZE> error{};
};

FtpClient::FtpClient(FtpSettings settings)
    : settings_(std::move(settings)), handle_(std::make_unique<Handle>())
{
}

FtpClient::~FtpClient() = default;

QByteArray FtpClient::url(const QString& path) const
{
    QUrl u;
    u.setScheme(QStringLiteral("ftp"));
    u.setHost(settings_.host);
    u.setPort(settings_.port);
    // A leading "/" only separates the host: the path stays relative to the login directory.
    u.setPath(QStringLiteral("/") + path);
    return u.toEncoded();
}

int FtpClient::attempt(const QString& path)
{
    CURL* c = handle_->curl;
    const QByteArray address = url(path);
    const QByteArray user = settings_.user.toUtf8();
    const QByteArray password = settings_.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_FTPPORT,
                     settings_.passive ? static_cast<const char*>(nullptr) : "-");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, handle_->error.data());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A server that is down, stalled or silent must not hang the program for ever.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings_.connectTimeout));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(settings_.idleTimeout));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.idleTimeout));
    if (abort_) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, askAbort);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &abort_);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    handle_->error[0] = '\0';
    const CURLcode result = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    // Whatever the operation, the next one starts from a clean slate but keeps the connection.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_FILETIME, 0L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(c, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
    if (result == CURLE_OK) {
        connected_ = true;
        return result;
    }
    detail_ = handle_->error[0] != '\0' ? QString::fromUtf8(handle_->error.data())
                                        : QString::fromUtf8(curl_easy_strerror(result));
    if (result == CURLE_COULDNT_CONNECT || result == CURLE_LOGIN_DENIED ||
        result == CURLE_OPERATION_TIMEDOUT || result == CURLE_COULDNT_RESOLVE_HOST ||
        result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR ||
        result == CURLE_WEIRD_SERVER_REPLY || result == CURLE_GOT_NOTHING ||
        result == CURLE_ABORTED_BY_CALLBACK) {
        connected_ = false;
    }
    return result;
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
    perform(QStringLiteral("No se pudo conectar con el servidor FTP ") + settings_.host, QString());
}

void FtpClient::disconnect()
{
    // A new handle drops the cached connection.
    handle_ = std::make_unique<Handle>();
    connected_ = false;
}

int FtpClient::upload(const QString& path, const QByteArray& data, const QList<QByteArray>& after)
{
    const CommandList postQuote(after);
    Upload sending{&data, 0};
    CURL* c = handle_->curl;
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &sending);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, postQuote.get());
    return attempt(path);
}

void FtpClient::store(const QString& name, const QByteArray& data)
{
    const QString what =
        QStringLiteral("No se pudo enviar ") + name + QStringLiteral(" al servidor FTP");
    const QString partial = name + QStringLiteral(".part");
    const QByteArray rename = command("RNTO", name);
    QList<QByteArray> after;
    if (!renameRefused_) {
        // Sent under a temporary name and renamed over the former file only once it is whole: a
        // broken upload leaves the former image as it was.
        const int result = upload(partial, data, {command("RNFR", partial), rename});
        if (result == CURLE_OK) {
            return;
        }
        if (result != CURLE_QUOTE_ERROR) {
            fail(what);
        }
        // The upload arrived but the rename was refused (an account that may store but not
        // rename, or a server that will not rename over a file): the file goes under its own
        // name, now and for the rest of the connection. "*" lets the clean-up fail quietly.
        renameRefused_ = true;
        after.append(command("*DELE", partial));
    }
    if (upload(name, data, after) != CURLE_OK) {
        fail(what);
    }
}

QByteArray FtpClient::retrieve(const QString& name)
{
    QByteArray data;
    tooLarge_ = false;
    Download download{&data, settings_.maxDownload, &tooLarge_};
    CURL* c = handle_->curl;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeDownload);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxDownload));
    const int result = attempt(name);
    if (result != CURLE_OK) {
        if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
            detail_ = QStringLiteral("el archivo supera el máximo de ") +
                      QString::number(settings_.maxDownload >> 20) + QStringLiteral(" MB");
        }
        fail(QStringLiteral("No se pudo obtener ") + name + QStringLiteral(" del servidor FTP"));
    }
    return data;
}

void FtpClient::remove(const QString& name)
{
    const CommandList commands({command("DELE", name)});
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle_->curl, CURLOPT_QUOTE, commands.get());
    perform(QStringLiteral("No se pudo borrar ") + name + QStringLiteral(" del servidor FTP"),
            QString());
}

bool FtpClient::exists(const QString& name)
{
    // SIZE and MDTM of the file, without fetching it.
    curl_easy_setopt(handle_->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle_->curl, CURLOPT_FILETIME, 1L);
    const int result = attempt(name);
    if (result == CURLE_REMOTE_FILE_NOT_FOUND) {
        return false;
    }
    if (result != CURLE_OK) {
        fail(QStringLiteral("No se pudo consultar ") + name +
             QStringLiteral(" en el servidor FTP"));
    }
    return true;
}

QStringList FtpClient::names()
{
    QByteArray data;
    tooLarge_ = false;
    Download download{&data, settings_.maxDownload, &tooLarge_};
    CURL* c = handle_->curl;
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeDownload);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
    // An empty path ends in "/": the login directory's listing.
    const int result = attempt(QString());
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 0L);
    if (result != CURLE_OK) {
        fail(QStringLiteral("No se pudo listar el servidor FTP ") + settings_.host);
    }
    QStringList listed;
    for (const QByteArray& line : data.split('\n')) {
        const QByteArray name = line.trimmed();
        if (!name.isEmpty()) {
            listed.append(QString::fromUtf8(name));
        }
    }
    return listed;
}

} // namespace tramidoc
