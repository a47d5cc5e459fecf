/*
 * Sends POST requests through one libcurl handle that lives as long as its client, so cookies and
 * open connections carry over from one request to the next. Post, Upload and PostFile all end in
 * perform, which resets the handle, sets address, limits, TLS, proxy, body and headers again, runs
 * the transfer and leaves text, status and sent flag in the object. Because those results and the
 * handle are shared, a client can run one request at a time, and its results must be read before
 * the next. Proxy and WEBSERVICES settings are read in the constructor, so a later change to the
 * stored values does not reach an existing client by itself.
 */
#include "customs/https_client.h"

#include "common/error.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "common/user_registry.h"

#include <QUrl>

#include <curl/curl.h>

#include <functional>
#include <mutex>

namespace tramidoc {

namespace {

const QString kProxyKey = QStringLiteral("Software\\Norvalia\\Proxy");
const QString kSection = QStringLiteral("WEBSERVICES");
const QString kSecretService = QStringLiteral("Norvalia");
const QString kSecretName = QStringLiteral("PROXYPASS");

void initCurlOnce()
{
    // curl_global_init belongs to the whole process, so the flag is shared by all clients;
    // call_once also makes a second thread wait until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Answer {
    QByteArray body;
    bool tooLarge = false;
};

// Called by libcurl for each piece of the body, with the Answer of the running perform as target.
// Returning fewer bytes than were offered makes libcurl abort with a write error, so tooLarge is
// what tells perform the real cause. The limit itself is still accepted: 4194304 bytes pass, one
// more does not.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* answer = static_cast<Answer*>(target);
    const size_t bytes = size * count;
    if (answer->body.size() + static_cast<qint64>(bytes) > THttpsClient::kMaximumAnswer) {
        answer->tooLarge = true;
        return 0; // libcurl ends the transfer
    }
    answer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

QString tooLargeText()
{
    return QStringLiteral("la respuesta supera el máximo de ") +
           QString::number(THttpsClient::kMaximumAnswer / (qint64{1024} * 1024)) +
           QStringLiteral(" MB");
}

// Libcurl copies every string option, so the temporaries may go right after the call.
void setText(CURL* curl, CURLoption option, const QString& value)
{
    curl_easy_setopt(curl, option, value.toUtf8().constData());
}

// The address as it may be shown: never with the user information it might carry.
QString shownUrl(const QString& url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo);
}

bool namesHeader(const QString& line, QLatin1String name)
{
    // Compares just the part before the first colon, without case or outer blanks: "content-type :
    // text/xml" names Content-Type, and an empty line names nothing.
    return line.section(QLatin1Char(':'), 0, 0).trimmed().compare(name, Qt::CaseInsensitive) == 0;
}

// The person reads Spanish; libcurl's own words follow in brackets for whoever diagnoses.
QString failureText(CURLcode code)
{
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("la dirección no es válida");
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("no se encontró el servidor");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("no se encontró el proxy");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("no se pudo conectar con el servidor");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("el certificado del servidor no es de confianza");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("no se pudo establecer la conexión segura");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("el servidor no respondió a tiempo");
    case CURLE_FILESIZE_EXCEEDED: return tooLargeText();
    case CURLE_PROXY: return QStringLiteral("el proxy rechazó la conexión");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return QStringLiteral("se cortó la comunicación con el servidor");
    default: return QStringLiteral("falló la comunicación con el servidor");
    }
}

// These constants set the lowest version libcurl accepts, not the only one: "1.1" still lets both
// sides agree on 1.2 or 1.3. Any text not listed is taken as 1.2.
long curlTlsVersion(const QString& version)
{
    if (version == QLatin1String("1.0")) {
        return CURL_SSLVERSION_TLSv1_0;
    }
    if (version == QLatin1String("1.1")) {
        return CURL_SSLVERSION_TLSv1_1;
    }
    if (version == QLatin1String("1.3")) {
        return CURL_SSLVERSION_TLSv1_3;
    }
    return CURL_SSLVERSION_TLSv1_2;
}

// The proxy's settings are read whatever the store allows: an entry it cannot take is left out.
bool writeQuietly(const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const Error&) {
        return false;
    }
}

QString readProxyString(UserRegistry& registry, const QString& name)
{
    if (auto value = registry.readString(kProxyKey, name)) {
        return *value;
    }
    // A value that exists but could not be read as a string is left alone; the default is written
    // just where nothing is stored, so the entry appears in the settings ready to be filled in.
    if (!registry.valueExists(kProxyKey, name)) {
        writeQuietly([&] { registry.writeString(kProxyKey, name, QString()); });
    }
    return {};
}

qint64 readProxyInteger(UserRegistry& registry, const QString& name)
{
    if (auto value = registry.readInteger(kProxyKey, name)) {
        return *value;
    }
    if (!registry.valueExists(kProxyKey, name)) {
        writeQuietly([&] { registry.writeInteger(kProxyKey, name, 0); });
    }
    return 0;
}

} // namespace

ProxySettings ProxySettings::read()
{
    UserRegistry registry;
    ProxySettings proxy;
    // Without the key there is nothing to read, and the defaults with their empty host mean a
    // direct connection.
    if (!writeQuietly([&] { registry.createKey(kProxyKey); })) {
        return proxy;
    }
    proxy.host = readProxyString(registry, QStringLiteral("HOST")).trimmed();
    // An out-of-range port is not an error here: 70000 becomes 65536 and -1 becomes 0, two values
    // setProxy recognises as no port.
    proxy.port = static_cast<int>(
        std::clamp<qint64>(readProxyInteger(registry, QStringLiteral("PORT")), 0, 65536));
    const qint64 scheme = readProxyInteger(registry, QStringLiteral("AUTENTICATION"));
    // Whatever lies outside 1 to 3 becomes None, which setProxy relies on when it treats the last
    // remaining scheme as NTLM.
    proxy.authentication = scheme >= Basic && scheme <= Ntlm ? static_cast<int>(scheme) : None;
    proxy.user = readProxyString(registry, QStringLiteral("USER"));
    // A password typed into the plain store is moved to the secret store and blanked there.
    const QString typed = readProxyString(registry, QStringLiteral("PASS"));
    // The order matters: the plain value is blanked only after the secret store has taken the
    // password. If storing fails, the password stays where it was typed, still serves this read,
    // and the move is tried again at the next one.
    if (!typed.isEmpty() && writeQuietly([&] { storePassword(typed); })) {
        writeQuietly([&] { registry.writeString(kProxyKey, QStringLiteral("PASS"), QString()); });
    }
    proxy.pass = typed.isEmpty()
                     ? secret_store::lookup(kSecretService, kSecretName).value_or(QString())
                     : typed;
    return proxy;
}

void ProxySettings::storePassword(const QString& password)
{
    secret_store::store(kSecretService, kSecretName, password);
}

// Owns the libcurl handle; destroying it also ends its cookies and connections. The pointer can be
// null when the constructor throws because curl_easy_init failed.
struct THttpsClient::Handle {
    CURL* curl = nullptr;
    ~Handle()
    {
        if (curl != nullptr) {
            curl_easy_cleanup(curl);
        }
    }
};

// The message carries address and reason for display, while reason_ keeps the bare reason for
// callers that word their own text.
TransportFailure::TransportFailure(const QString& url, const QString& reason)
    : Error(QStringLiteral("No se pudo enviar la solicitud a ") + shownUrl(url) +
            QStringLiteral(": ") + reason),
      reason_(reason)
{
}

THttpsClient::THttpsClient() : handle_(std::make_unique<Handle>())
{
    initCurlOnce();
    handle_->curl = curl_easy_init();
    if (handle_->curl == nullptr) {
        throw Error(QStringLiteral("No se pudo crear el cliente HTTPS"));
    }
    proxy_ = ProxySettings::read();
    readWebServices();
}

void THttpsClient::readWebServices()
{
    caFile_ = webservices::caFile();
    minimumTls_ = webservices::minimumTls();
    connectSeconds_ = webservices::connectSeconds();
    idleSeconds_ = webservices::idleSeconds();
    totalSeconds_ = webservices::totalSeconds();
}

// Defined here because unique_ptr needs the complete Handle to destroy it, and the header only
// declares that type.
THttpsClient::~THttpsClient() = default;

QString THttpsClient::Post(const QString& AUrl, const QByteArray& ASource)
{
    perform(AUrl, &ASource, QString());
    return ss_;
}

QString THttpsClient::Upload(const QString& AUrl, const QByteArray& ASource,
                             const QString& FileName)
{
    // perform chooses multipart by a non-empty file name, so an empty one must be replaced or the
    // content would go out as a plain XML post.
    perform(AUrl, &ASource, FileName.isEmpty() ? QStringLiteral("archivo") : FileName);
    return ss_;
}

QString THttpsClient::PostFile(const QString& AUrl, const QByteArray& ASource,
                               const QString& FileName)
{
    try {
        return Upload(AUrl, ASource, FileName);
    } catch (const TransportFailure&) { // the upload's callers read an empty answer
        // Replaces whatever status perform recorded, even one that had arrived before the
        // connection broke. requestSent() is not touched and still tells whether the request went
        // out. Errors of other types pass through.
        httpRes = 404;
        return ss_;
    }
}

// Runs one request from start to end. The options hold pointers to local buffers and to the
// caller's body, so the body must stay alive and unchanged until curl_easy_perform returns. An
// empty fileName means a plain post, any other a multipart upload.
void THttpsClient::perform(const QString& url, const QByteArray* body, const QString& fileName)
{
    CURL* curl = handle_->curl;
    // Cleared before the address check, so that a request refused for lack of an address does not
    // leave the previous request's text, status or sent flag behind.
    ss_.clear();
    sent_ = false;
    httpRes = 0;
    if (url.trimmed().isEmpty()) {
        throw TransportFailure(url, QStringLiteral("no se indicó la dirección"));
    }

    // A reset keeps the cookies and the open connections; every option is set again below.
    curl_easy_reset(curl);
    char errorText[CURL_ERROR_SIZE] = {};
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    setTransport(url);
    setTls();
    setProxy();
    // The body comes before the headers because a null mime is what tells setHeaders that this is
    // a plain post.
    curl_mime* mime = setBody(*body, fileName);
    curl_slist* headers = setHeaders(mime == nullptr);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The pre-transfer mark is set once connection, proxy tunnel and TLS are done, right
    // before the request goes out.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    sent_ = pretransfer > 0;
    cookiesOn_ = cookiesOn_ || sent_;
    // Nothing may keep pointing at the buffers of this call.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    // libcurl uses the header list and the mime structure without copying them, so they can be
    // freed only now, with the transfer over and the options cleared.
    curl_slist_free_all(headers);
    curl_mime_free(mime);

    // Stays 0 when no response status arrived.
    httpRes = static_cast<int>(status);
    // Checked before the result code, which for an answer cut off by collect would be a general
    // write error and give the vague default text. ss_ is still empty at this point.
    if (answer.tooLarge) {
        // Nothing of a refused answer is kept.
        throw TransportFailure(url, tooLargeText());
    }
    // Filled before the failure check so that PostFile and Ss() can hand out what arrived before a
    // break. Latin-1 maps each byte to one character, so cutting the text at any byte does no harm
    // to the rest.
    ss_ = QString::fromLatin1(answer.body);
    // An HTTP error status is not a failure here: a 500 with a body leaves CURLE_OK, and callers
    // must look at httpRes.
    if (result != CURLE_OK) {
        const QString detail = errorText[0] != '\0' ? QString::fromUtf8(errorText).trimmed()
                                                    : QString::fromUtf8(curl_easy_strerror(result));
        throw TransportFailure(url, failureText(result) + QStringLiteral(" (") + detail +
                                        QLatin1Char(')'));
    }
}

void THttpsClient::setTransport(const QString& url)
{
    CURL* curl = handle_->curl;
    // Keeps libcurl from using signals for its time-outs, which would disturb other threads of the
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setText(curl, CURLOPT_URL, url.trimmed());
    // Any other scheme ends in CURLE_UNSUPPORTED_PROTOCOL, which failureText reports as an invalid
    // address.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // The cookie engine outlives a reset once a transfer started it; setting the option again
    // would only queue another file list, which libcurl drops unread.
    if (!cookiesOn_) {
        // An empty file name starts the cookie engine without reading a file; the cookies live in
        // memory only.
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }
    // Refuses an answer whose announced length is over the maximum before its body is read. An
    // answer that announces no length is stopped by collect instead.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaximumAnswer));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectSeconds_);
    // Below one byte a second for that long: a peer that went silent.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, idleSeconds_);
    // Covers the whole transfer, connecting included, so a peer that keeps sending slowly enough
    // to pass the idle check is still cut off.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, totalSeconds_);
    if (!UserAgent.isEmpty()) {
        setText(curl, CURLOPT_USERAGENT, UserAgent);
    }
}

void THttpsClient::setTls()
{
    CURL* curl = handle_->curl;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted; the option above
    // checks only the chain of issuers.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Setting only the CA file keeps the built-in CA folder, the system's trust store.
    if (!caFile_.isEmpty()) {
        setText(curl, CURLOPT_CAINFO, caFile_);
    }
    const long tls = curlTlsVersion(minimumTls_);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, tls);
    if (tls == CURL_SSLVERSION_TLSv1_0 || tls == CURL_SSLVERSION_TLSv1_1) {
        // OpenSSL 3 takes TLS 1.0 and 1.1 only at security level 0.
        curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
    }
}

void THttpsClient::setProxy()
{
    CURL* curl = handle_->curl;
    if (proxy_.host.isEmpty()) {
        // Not even the proxy of the environment.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return;
    }
    setText(curl, CURLOPT_PROXY, proxy_.host);
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    // An empty list overrides the environment's no_proxy, so the configured proxy applies to every
    // host.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    // With 0 or 65536 the option stays unset, and the port written in the host text, or else
    // libcurl's default, applies.
    if (proxy_.port >= 1 && proxy_.port <= 65535) {
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy_.port));
    }
    if (proxy_.authentication != ProxySettings::None) {
        const unsigned long scheme = proxy_.authentication == ProxySettings::Basic ? CURLAUTH_BASIC
                                     : proxy_.authentication == ProxySettings::Digest
                                         ? CURLAUTH_DIGEST
                                         : CURLAUTH_NTLM;
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, scheme);
        setText(curl, CURLOPT_PROXYUSERNAME, proxy_.user);
        setText(curl, CURLOPT_PROXYPASSWORD, proxy_.pass);
    }
}

// Returns the mime structure, which perform must free after the transfer. The two ways differ in
// ownership: POSTFIELDS only points at the body, while curl_mime_data copies it.
curl_mime* THttpsClient::setBody(const QByteArray& body, const QString& fileName)
{
    CURL* curl = handle_->curl;
    if (fileName.isEmpty()) {
        // The explicit size lets the body hold zero bytes; without it libcurl would measure up to
        // the first one.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        return nullptr;
    }
    curl_mime* mime = curl_mime_init(curl);
    curl_mimepart* field = curl_mime_addpart(mime);
    curl_mime_name(field, "upload");
    curl_mime_data(field, "Upload", CURL_ZERO_TERMINATED);
    curl_mimepart* file = curl_mime_addpart(mime);
    curl_mime_name(file, "userfile");
    curl_mime_data(file, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_filename(file, fileName.toUtf8().constData());
    curl_mime_type(file, "application/octet-stream");
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    return mime;
}

// Returns the list for perform to free. Each line is copied by curl_slist_append, so the temporary
// byte arrays may go at once.
curl_slist* THttpsClient::setHeaders(bool plainPost)
{
    QStringList lines;
    lines << QStringLiteral("Connection: Keep-Alive");
    // Libcurl would otherwise wait for "100 Continue" before bodies over 1 MB.
    lines << QStringLiteral("Expect:");
    // Only a plain post gets the XML type, and only if the caller names none; otherwise libcurl
    // would label it as form data. In a multipart upload libcurl has to write the header itself,
    // because it includes the boundary between the parts.
    if (plainPost) {
        const auto ownType = [](const QString& line) {
            return namesHeader(line, QLatin1String("Content-Type"));
        };
        if (!ownType(SoapAction) &&
            std::none_of(CustomHeaders.cbegin(), CustomHeaders.cend(), ownType)) {
            lines << QStringLiteral("Content-Type: text/xml;charset=ISO-8859-1");
        }
    }
    if (!SoapAction.isEmpty()) {
        lines << SoapAction;
    }
    lines << CustomHeaders;

    curl_slist* headers = nullptr;
    for (const QString& line : std::as_const(lines)) {
        headers = curl_slist_append(headers, line.toLatin1().constData());
    }
    curl_easy_setopt(handle_->curl, CURLOPT_HTTPHEADER, headers);
    return headers;
}

namespace webservices {

// Paths are appended to the host, so a closing slash would double.
QString hostUrl(const QString& key)
{
    QString url = leo_ini({}, kSection, key).trimmed();
    // A loop, since several slashes may close the text: "servidor:8080//" becomes "servidor:8080".
    // Text made only of slashes ends up empty, the same as not set.
    while (url.endsWith(QLatin1Char('/'))) {
        url.chop(1);
    }
    return url;
}

QString radeUrl()
{
    return hostUrl(QStringLiteral("RADE_URL"));
}

QString relayUrl()
{
    return hostUrl(QStringLiteral("RELAY_URL"));
}

QString caFile()
{
    return leo_ini({}, kSection, QStringLiteral("CA_FILE")).trimmed();
}

QString minimumTls()
{
    const QString value = leo_ini({}, kSection, QStringLiteral("TLS_MINIMO")).trimmed();
    const QStringList known{QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("1.2"),
                            QStringLiteral("1.3")};
    // The match is exact after trimming, so "TLS1.3" or "1" also fall back to "1.2".
    return known.contains(value) ? value : QStringLiteral("1.2");
}

// The whole text must be a positive integer: with a fallback of 30, "45" gives 45, while "0",
// "-5", "30s" and an empty value give 30.
int seconds(const char* key, int fallback)
{
    bool ok = false;
    const int value = leo_ini({}, kSection, QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

int connectSeconds()
{
    return seconds("SEGUNDOS_CONEXION", 30);
}

int idleSeconds()
{
    return seconds("SEGUNDOS_SIN_DATOS", 120);
}

int totalSeconds()
{
    return seconds("SEGUNDOS_MAXIMO", 600);
}

} // namespace webservices

// Works by code point, not by UTF-16 unit, so a surrogate pair yields one reference: "ñ" becomes
// the single byte F1, "€" becomes "&#8364;", and U+1F600 becomes "&#128512;". Markup characters
// pass unchanged, so the input must already be escaped XML. XML expands such references only in
// text and attribute values, so element names have to fit in ISO-8859-1.
QByteArray xmlToLatin1(const QString& xml)
{
    QByteArray bytes;
    bytes.reserve(xml.size());
    for (const char32_t point : xml.toUcs4()) {
        if (point <= 0xFF) {
            bytes.append(static_cast<char>(point));
        } else {
            bytes.append("&#" + QByteArray::number(static_cast<uint>(point)) + ';');
        }
    }
    return bytes;
}

} // namespace tramidoc
