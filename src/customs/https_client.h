#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct curl_mime;
struct curl_slist;

namespace tramidoc {

// The proxy of the per-user key "Software\Norvalia\Proxy"; the password lives in the secret
// store, never in the plain settings file.
struct ProxySettings {
    enum Authentication { None = 0, Basic = 1, Digest = 2, Ntlm = 3 };

    QString host;
    int port = 0;
    int authentication = None;
    QString user;
    QString pass;

    // Creates the key and each missing value with its default. The password comes from the
    // secret store; one found in the plain value "PASS" is moved there first.
    static ProxySettings read();
    // Keeps the proxy password in the secret store; raises Error when it could not.
    static void storePassword(const QString& password);
};

// A request that got no answer (no address, name resolution, connection, TLS, a time-out, an
// answer over the maximum): the text names the address and the reason, `reason()` is the reason.
class TransportFailure : public Error {
public:
    TransportFailure(const QString& url, const QString& reason);
    [[nodiscard]] const QString& reason() const noexcept { return reason_; }

private:
    QString reason_;
};

// The one HTTP and HTTPS client: the connection settings the customs services need, the proxy,
// cookies kept for the instance's life, every answer read as ISO-8859-1 text.
class THttpsClient {
public:
    // Reads the proxy and the WEBSERVICES settings once.
    THttpsClient();
    ~THttpsClient();
    Q_DISABLE_COPY_MOVE(THttpsClient)

    // Reads the WEBSERVICES settings again (CA file, TLS, waits), as after "Configuracion";
    // never while a request runs.
    void readWebServices();

    // POST of `ASource` as "text/xml;charset=ISO-8859-1" (unless `CustomHeaders` names another
    // Content-Type). A transport failure raises `TransportFailure`; an HTTP error status is an
    // answer.
    QString Post(const QString& AUrl, const QByteArray& ASource);
    // Multipart upload: field "upload" = "Upload" and the file part "userfile" named `FileName`
    // ("archivo" when empty). A transport failure raises `TransportFailure`.
    QString Upload(const QString& AUrl, const QByteArray& ASource, const QString& FileName);
    // `Upload` with every failure swallowed: `httpRes` becomes 404 and the text received so far
    // comes back.
    QString PostFile(const QString& AUrl, const QByteArray& ASource, const QString& FileName);

    // Status of the last request; 404 after a swallowed failure.
    int httpRes = 0;
    // Whole header lines ("Name: value") added to every request.
    QStringList CustomHeaders;
    // When not empty, one more whole header line, sent before `CustomHeaders`.
    QString SoapAction;
    // The User-Agent value; none is sent while it is empty.
    QString UserAgent;

    // The body the last request left as text, what arrived of it when the request failed.
    [[nodiscard]] const QString& Ss() const { return ss_; }
    // Whether the last request got as far as being sent (connection and TLS done), so that the
    // service may have acted on it even when no answer came back.
    [[nodiscard]] bool requestSent() const { return sent_; }

    // Answers above this size are refused: a service must not fill the memory.
    static constexpr qint64 kMaximumAnswer = qint64{4} * 1024 * 1024;
    [[nodiscard]] const ProxySettings& proxy() const { return proxy_; }

private:
    struct Handle;

    // Runs one request; a transport failure raises `TransportFailure`.
    void perform(const QString& url, const QByteArray* body, const QString& fileName);
    // The parts of a request, each setting its own options on the reset handle.
    void setTransport(const QString& url);
    void setTls();
    void setProxy();
    // The body as posted or as the multipart upload; null for a plain post.
    curl_mime* setBody(const QByteArray& body, const QString& fileName);
    curl_slist* setHeaders(bool plainPost);

    std::unique_ptr<Handle> handle_;
    ProxySettings proxy_;
    QString caFile_;
    QString minimumTls_;
    long connectSeconds_ = 0;
    long idleSeconds_ = 0;
    long totalSeconds_ = 0;
    QString ss_;
    bool sent_ = false;
    bool cookiesOn_ = false;
};

// The hosts and TLS options of the settings section "WEBSERVICES".
namespace webservices {
// Scheme, host and port of the RADE reception service ("RADE_URL"), without a closing slash;
// empty until set.
QString radeUrl();
// Scheme, host and port of the maker's relay ("RELAY_URL"), the same way.
QString relayUrl();
// An extra trusted CA file ("CA_FILE"); the system's trust store is always used.
QString caFile();
// The oldest TLS version offered ("TLS_MINIMO": "1.0", "1.1", "1.2", "1.3"); "1.2" when empty or
// unknown.
QString minimumTls();
// How long a request may wait, in seconds, so that nothing waits forever: to connect (TLS
// included, "SEGUNDOS_CONEXION", 30), without receiving or sending a byte
// ("SEGUNDOS_SIN_DATOS", 120), and in all ("SEGUNDOS_MAXIMO", 600). The default stands for an
// empty, unreadable or non-positive value.
int connectSeconds();
int idleSeconds();
int totalSeconds();
} // namespace webservices

// XML text as the ISO-8859-1 bytes customs takes: a character outside it becomes a numeric
// character reference, never dropped.
QByteArray xmlToLatin1(const QString& xml);

} // namespace tramidoc
