/*
 * Drives THttpsClient against small web servers and a proxy on loopback and checks both sides of
 * each request: the echo server answers with a JSON account of what reached it, and the client's
 * result, status and exceptions show what came back. The peers are started once and serve all the
 * tests, while settings, proxy values and secrets live in an environment made anew for each test
 * and each data row. A test writes its settings first, then makes a client and sends, because the
 * client takes its configuration from those stores. The remaining checks read the web service
 * settings and the conversion to Latin-1 directly, without a request.
 */
#include "common/error.h"
#include "common/program_identity.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "common/user_registry.h"
#include "customs/https_client.h"
#include "loopback_peer.h"
#include "support/isolated_environment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tramidoc;

namespace {

// The tests write and read the proxy values under this key themselves, so it has to be the one the
// client uses.
const QString kProxyKey = QStringLiteral("Software\\Norvalia\\Proxy");

// The client turns each byte of an answer into one character, so toLatin1() gives back the bytes
// as they came. An answer that is not a JSON object yields an empty object, and the comparisons
// that expect a value then fail.
QJsonObject report(const QString& answer)
{
    return QJsonDocument::fromJson(answer.toLatin1()).object();
}

// Returns all the values under the name, which has to be given in lower case. An absent header is
// an empty list and a repeated one has several entries, so comparing with a one-element list also
// proves that the header was sent only once.
QStringList header(const QJsonObject& echo, const char* name)
{
    QStringList values;
    const QJsonArray list = echo[QStringLiteral("headers")][QLatin1String(name)].toArray();
    for (const QJsonValue& value : list) {
        values << value.toString();
    }
    return values;
}

// The echo carries the body in Base64 because JSON text cannot hold arbitrary bytes such as 0xF3
// on its own.
QByteArray bodyOf(const QJsonObject& echo)
{
    return QByteArray::fromBase64(echo[QStringLiteral("body")].toString().toLatin1());
}

// The system picks a free port for the listener, which closes on return; a connection to that port
// is then refused at once instead of timing out.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

// init() and cleanup() surround each data row too, so no row sees the settings or secrets of
// another. Only the peers and the folder with the certificates and the proxy's log last through
// the whole run.
class TestHttpsClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The certificates and the proxy's log go into this folder, so nothing can start without
        // it.
        QVERIFY(certificatesDir_.isValid());
        certificates_ = test::ServerCertificates::make(certificatesDir_.path());
        QVERIFY2(certificates_.failure.isEmpty(), qPrintable(certificates_.failure));
        server_ = std::make_unique<test::LoopbackPeer>(QStringLiteral("loopback_web.py"),
                                                       QStringList{QStringLiteral("server"),
                                                                   certificates_.serverCertificate,
                                                                   certificates_.serverKey});
        QVERIFY2(server_->port() != 0, qPrintable(server_->failure()));
        // Uses the same certificate as server_, so a refusal in the tests can only come from the
        // protocol version.
        oldTls_ = std::make_unique<test::LoopbackPeer>(
            QStringLiteral("loopback_web.py"),
            QStringList{QStringLiteral("server"), certificates_.serverCertificate,
                        certificates_.serverKey, QStringLiteral("--max-tls"),
                        QStringLiteral("1.0")});
        QVERIFY2(oldTls_->port() != 0, qPrintable(oldTls_->failure()));
        // The two dashes stand in the places of certificate and key: this peer speaks plain HTTP.
        plain_ = std::make_unique<test::LoopbackPeer>(
            QStringLiteral("loopback_web.py"),
            QStringList{QStringLiteral("server"), QStringLiteral("-"), QStringLiteral("-")});
        QVERIFY2(plain_->port() != 0, qPrintable(plain_->failure()));
        proxyLog_ = certificatesDir_.filePath(QStringLiteral("proxy.log"));
        // The password contains "@" and ":", the characters that separate the parts of a web
        // address; it reaches the proxy intact only if the client does not paste it raw into one.
        proxy_ = std::make_unique<test::LoopbackPeer>(
            QStringLiteral("loopback_web.py"),
            QStringList{QStringLiteral("proxy"), QStringLiteral("agente"),
                        QStringLiteral("cl@ve:1"), proxyLog_});
        QVERIFY2(proxy_->port() != 0, qPrintable(proxy_->failure()));
    }

    // The order counts: the variables and the executable name decide where settings and secrets
    // are kept, so trustTestCa() comes after them. It is repeated for each row because the setting
    // disappears with the environment.
    void init()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        // Secrets go to the store's own file, never to a keyring of the machine.
        env_->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // A session bus can also be found through its socket in the runtime directory, so removing
        // the address alone would not be enough.
        env_->setVariable("XDG_RUNTIME_DIR", QFile::encodeName(env_->path(QStringLiteral("tmp"))));
        program::setExecutableFileName(QStringLiteral("tramidoc"));
        trustTestCa();
        // The proxy test compares the first line of the log, which therefore has to come from the
        // current row. The file may not exist yet; the result does not matter.
        QFile::remove(proxyLog_);
    }
    // Lets the old environment go before init() builds the next one; the assignment there would
    // create the new one while the old was still in force.
    void cleanup() { env_.reset(); }

    // `ordered` names headers in lower case in the order they must arrive; left empty, the row
    // makes no claim about order.
    void postSendsTheFixedHeadersAndTheBody_data()
    {
        QTest::addColumn<QString>("soapAction");
        QTest::addColumn<QStringList>("custom");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QStringList>("ordered");

        // Written as raw bytes: 0xF3 and 0xF1 are "ó" and "ñ" in Latin-1 and would be invalid as
        // UTF-8, so any recoding on the way changes the body. The line end at the close must
        // survive too.
        const QByteArray latin1("<Data>Descripci\xf3n a\xf1o</Data>\r\n");
        QTest::newRow("plain") << QString() << QStringList() << latin1
                               << "text/xml;charset=ISO-8859-1" << QStringList();
        QTest::newRow("soap action before the custom lines")
            << "SOAPAction: \"urn:WSRadeIntf-IWSRade#Add\""
            << QStringList{QStringLiteral("X-Uno: 1"), QStringLiteral("X-Dos: 2")} << latin1
            << "text/xml;charset=ISO-8859-1"
            << QStringList{QStringLiteral("soapaction"), QStringLiteral("x-uno"),
                           QStringLiteral("x-dos")};
        // A Content-Type among the custom lines has to replace the default one; sent beside it,
        // the list compared below would have two entries.
        QTest::newRow("own content type")
            << QString() << QStringList{QStringLiteral("Content-Type: application/soap+xml")}
            << latin1 << "application/soap+xml" << QStringList();
        // Over 1 MB libcurl would wait for "100 Continue" unless told not to.
        QTest::newRow("two megabytes")
            << QString() << QStringList() << QByteArray(2 * 1024 * 1024, 'x')
            << "text/xml;charset=ISO-8859-1" << QStringList();
    }

    void postSendsTheFixedHeadersAndTheBody()
    {
        QFETCH(QString, soapAction);
        QFETCH(QStringList, custom);
        QFETCH(QByteArray, body);
        QFETCH(QString, contentType);
        QFETCH(QStringList, ordered);

        THttpsClient client;
        // Both fields are read when Post() builds the request, so they are set before it.
        client.SoapAction = soapAction;
        client.CustomHeaders = custom;
        const QJsonObject echo = report(client.Post(url(QStringLiteral("/echo")), body));
        QCOMPARE(client.httpRes, 200);
        QCOMPARE(echo[QStringLiteral("method")].toString(), QStringLiteral("POST"));
        QCOMPARE(bodyOf(echo), body);
        QCOMPARE(header(echo, "content-type"), QStringList{contentType});
        QCOMPARE(header(echo, "connection"), QStringList{QStringLiteral("Keep-Alive")});
        // Neither header may appear unless asked for: the first would make the client wait before
        // a large body, and libcurl programs often send the second.
        QVERIFY(header(echo, "expect").isEmpty());
        QVERIFY(header(echo, "user-agent").isEmpty());
        // Keeps only the names the row asks about, in their order of arrival. In the second row
        // the other headers drop out and soapaction, x-uno, x-dos must remain in that sequence.
        const QJsonArray order = echo[QStringLiteral("order")].toArray();
        QStringList sent;
        for (const QJsonValue& name : order) {
            if (ordered.contains(name.toString())) {
                sent << name.toString();
            }
        }
        QCOMPARE(sent, ordered);
        if (!soapAction.isEmpty()) {
            // The quotation marks are part of the header's value and have to reach the server.
            QCOMPARE(header(echo, "soapaction"),
                     QStringList{QStringLiteral("\"urn:WSRadeIntf-IWSRade#Add\"")});
        }
    }

    // Checks the upload form piece by piece: a plain field first, then the file, both as the
    // server parsed them.
    void postFileSendsTheMultipartUpload()
    {
        THttpsClient client;
        // Once set, the agent text is sent exactly as given; the test of Post() shows that no such
        // header goes out otherwise.
        client.UserAgent = QStringLiteral("BASIC dXN1YXJpbzpjbGF2ZQ==");
        // The data holds a zero byte, so its length comes from sizeof, less the closing zero: 18
        // bytes, where a length taken as for a C string would give 4. The line end followed by two
        // dashes looks like the start of a part boundary and must still count as content.
        static const char bytes[] = "PK\x03\x04\0\r\n--\xff binario";
        const QByteArray zip(bytes, sizeof bytes - 1);
        const QJsonObject echo = report(
            client.PostFile(url(QStringLiteral("/echo")), zip, QStringLiteral("IMAGEN.xml")));
        QCOMPARE(client.httpRes, 200);
        // The boundary is chosen anew for each request, so only the text before it can be
        // compared.
        QVERIFY(header(echo, "content-type")
                    .value(0)
                    .startsWith(QLatin1String("multipart/form-data; boundary=")));
        QVERIFY(header(echo, "expect").isEmpty());
        QCOMPARE(header(echo, "user-agent"), QStringList{client.UserAgent});
        const QJsonArray parts = echo[QStringLiteral("parts")].toArray();
        QCOMPARE(parts.size(), 2);
        const QJsonObject field = parts[0].toObject();
        QCOMPARE(field[QStringLiteral("name")].toString(), QStringLiteral("upload"));
        // A part without a file name is an ordinary form field; a null here tells it from an
        // upload with an empty name.
        QVERIFY(field[QStringLiteral("filename")].isNull());
        QCOMPARE(QByteArray::fromBase64(field[QStringLiteral("data")].toString().toLatin1()),
                 QByteArray("Upload"));
        const QJsonObject file = parts[1].toObject();
        QCOMPARE(file[QStringLiteral("name")].toString(), QStringLiteral("userfile"));
        QCOMPARE(file[QStringLiteral("filename")].toString(), QStringLiteral("IMAGEN.xml"));
        QCOMPARE(file[QStringLiteral("content_type")].toString(),
                 QStringLiteral("application/octet-stream"));
        QCOMPARE(QByteArray::fromBase64(file[QStringLiteral("data")].toString().toLatin1()), zip);
    }

    // The first client gets a cookie and must return it on its next request. The second sends only
    // after that, so a cookie store shared between clients would be noticed.
    void cookiesStayWithTheirInstance()
    {
        THttpsClient first;
        THttpsClient second;
        first.Post(url(QStringLiteral("/cookie")), QByteArray());
        const QJsonObject again = report(first.Post(url(QStringLiteral("/echo")), QByteArray()));
        QCOMPARE(header(again, "cookie"), QStringList{QStringLiteral("sesion=abc123")});
        const QJsonObject other = report(second.Post(url(QStringLiteral("/echo")), QByteArray()));
        QVERIFY(header(other, "cookie").isEmpty());
    }

    void answersAreReadAsLatin1_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");

        QTest::newRow("iso-8859-1") << "/latin1" << 200 << u"<r>Descripción año ÑANDÚ</r>"_qs;
        // "ñ" is the two bytes C3 B1 in UTF-8, and each becomes a character of its own. This holds
        // whatever the server says, so callers have to expect Latin-1.
        QTest::newRow("utf-8 byte by byte") << "/utf8" << 200 << u"<r>a\u00c3\u00b1o</r>"_qs;
        // A status of 500 is still an answer: Post() returns its text and leaves the status in
        // httpRes, and throws only when the exchange itself failed.
        QTest::newRow("error status is an answer") << "/falla" << 500 << "<error>interno</error>";
    }

    void answersAreReadAsLatin1()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, expected);
        THttpsClient client;
        QCOMPARE(client.Post(url(path), QByteArray("<x/>")), expected);
        QCOMPARE(client.httpRes, status);
        // Ss() keeps the text of the last answer, the same that Post() returned.
        QCOMPARE(client.Ss(), expected);
    }

    // In `caFile` the word "test" is only a mark: anything not empty selects the file of the test
    // CA. `%1` in an address is replaced later, when the row knows which peer it needs.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<QString>("minimumTls");
        QTest::addColumn<bool>("oldPeer");
        // Empty when the request goes through.
        QTest::addColumn<QString>("reason");

        const QString local = QStringLiteral("https://127.0.0.1:%1/echo");
        const QString untrusted = QStringLiteral("el certificado del servidor no es de confianza");
        const QString handshake = QStringLiteral("no se pudo establecer la conexión segura");
        QTest::newRow("trusted through CA_FILE") << local << "test"
                                                 << "" << false << QString();
        QTest::newRow("certificate of an unknown CA") << local << ""
                                                      << "" << false << untrusted;
        QTest::newRow("name not in the certificate") << "https://localhost:%1/echo"
                                                     << "test"
                                                     << "" << false << untrusted;
        // An empty minimum leaves the default of 1.2 in force, so this row and the next fail for
        // the same reason.
        QTest::newRow("TLS 1.0 peer refused by default") << local << "test"
                                                         << "" << true << handshake;
        QTest::newRow("TLS 1.0 peer refused at 1.2") << local << "test"
                                                     << "1.2" << true << handshake;
        QTest::newRow("TLS 1.0 peer allowed by the setting") << local << "test"
                                                             << "1.0" << true << QString();
        QTest::newRow("TLS 1.3 minimum on a current peer") << local << "test"
                                                           << "1.3" << false << QString();
        // The port is filled in here already, so the address reaches the test without a mark and
        // is used as it stands.
        QTest::newRow("nothing listens")
            << QStringLiteral("https://127.0.0.1:%1/echo").arg(closedPort()) << "test"
            << "" << false << "no se pudo conectar con el servidor";
        QTest::newRow("empty address") << ""
                                       << "test"
                                       << "" << false << "no se indicó la dirección";
        QTest::newRow("not a web address") << "file:///etc/passwd"
                                           << "test"
                                           << "" << false << "la dirección no es válida";
    }

    void transportFailures()
    {
        QFETCH(QString, address);
        QFETCH(QString, caFile);
        QFETCH(QString, minimumTls);
        QFETCH(bool, oldPeer);
        QFETCH(QString, reason);
        const bool succeeds = reason.isEmpty();

        // init() has already named the test CA; writing an empty text over it is what makes the
        // server's certificate unknown.
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("CA_FILE"),
                  caFile.isEmpty() ? QString() : certificates_.caFile);
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("TLS_MINIMO"), minimumTls);
        // Only addresses with the mark get a port; the empty one and the file address have to
        // reach the client unchanged.
        const QString target = address.contains(QLatin1String("%1"))
                                   ? address.arg(oldPeer ? oldTls_->port() : server_->port())
                                   : address;

        THttpsClient client;
        // Both ways out are checked against `succeeds`, so a request that goes through when it
        // should fail is caught as surely as the reverse.
        try {
            const QString answer = client.Post(target, QByteArray("<x/>"));
            QVERIFY2(succeeds, qPrintable(answer));
            QCOMPARE(client.httpRes, 200);
        } catch (const Error& error) {
            QVERIFY2(!succeeds, qPrintable(error.message()));
            // The message names the address before the reason. Only its beginning is compared,
            // since more detail may follow.
            QVERIFY2(
                error.message().startsWith(QStringLiteral("No se pudo enviar la solicitud a ") +
                                           QString(target).remove(QStringLiteral("%1")) +
                                           QStringLiteral(": ") + reason),
                qPrintable(error.message()));
        }

        // The upload swallows the same failures.
        const QString uploaded = client.PostFile(target, QByteArray("PK"), QStringLiteral("X.xml"));
        // PostFile() does not throw here: a failed transport becomes status 404 and an empty
        // answer. A caller of it cannot tell from the status whether the server was reached.
        QCOMPARE(client.httpRes, succeeds ? 200 : 404);
        QCOMPARE(uploaded.isEmpty(), !succeeds);
    }

    // An empty path stands for the listener that never answers; the others are pages of the TLS
    // server. `sent` is false only in the first row, where the handshake does not end and so no
    // request can leave.
    void nothingWaitsForever_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("sent");
        const QString late = QStringLiteral("el servidor no respondió a tiempo");
        QTest::newRow("TLS never answered") << QString() << late << false;
        QTest::newRow("request read, never answered") << "/hang" << late << true;
        // Data that keeps arriving can hold off the limit on silence, which leaves the limit on
        // the whole request to end it.
        QTest::newRow("a byte now and then") << "/trickle" << late << true;
        QTest::newRow("answer without end") << "/stream"
                                            << "la respuesta supera el máximo de 4 MB" << true;
    }

    // Every request ends, with a reason, and says whether it got out before it did.
    void nothingWaitsForever()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(bool, sent);
        const QString section = QStringLiteral("WEBSERVICES");
        // The defaults of 30, 120 and 600 seconds would make the rows take minutes. With these
        // values a row's three failing requests need about 4 seconds each at most.
        salvo_ini({}, section, QStringLiteral("SEGUNDOS_CONEXION"), QStringLiteral("2"));
        salvo_ini({}, section, QStringLiteral("SEGUNDOS_SIN_DATOS"), QStringLiteral("2"));
        salvo_ini({}, section, QStringLiteral("SEGUNDOS_MAXIMO"), QStringLiteral("4"));
        // Listening without ever accepting: the TCP connection opens, the handshake never ends.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString target =
            path.isEmpty() ? QStringLiteral("https://127.0.0.1:%1/echo").arg(silent.serverPort())
                           : url(path);

        THttpsClient client;
        try {
            client.Post(target, QByteArray("<x/>"));
            QFAIL("the request ended without a failure");
        } catch (const TransportFailure& e) {
            // This exception gives the reason on its own as well as inside the message, after a
            // colon; both forms have to agree.
            QVERIFY2(e.reason().startsWith(reason), qPrintable(e.reason()));
            QVERIFY2(e.message().endsWith(QStringLiteral(": ") + e.reason()),
                     qPrintable(e.message()));
        }
        // Tells a caller whether the server may already have acted on the request, which matters
        // before sending it a second time.
        QCOMPARE(client.requestSent(), sent);
        // What arrived before a time-out is kept, as the upload's callers expect; nothing of
        // an answer refused for its size.
        QCOMPARE(client.Ss().size() > 0, path == QLatin1String("/trickle"));

        // The upload ends the same way, and the client works on afterwards.
        client.PostFile(target, QByteArray("PK"), QStringLiteral("X.xml"));
        QCOMPARE(client.httpRes, 404);
        try {
            // Upload() sends the same form as PostFile() but lets the failure out, so the reason
            // is not lost.
            client.Upload(target, QByteArray("PK"), QStringLiteral("X.xml"));
            QFAIL("the upload ended without a failure");
        } catch (const TransportFailure& e) {
            QVERIFY2(e.reason().startsWith(reason), qPrintable(e.reason()));
        }
        // The same client is used after three failures: the broken connections, the texts and the
        // flag must not carry over. In the first row requestSent() was false until here.
        QVERIFY(!client.Post(url(QStringLiteral("/echo")), QByteArray("<x/>")).isEmpty());
        QVERIFY(client.requestSent());
    }

    // Reads the limits before and after changing them; a new value counts at the next call, with
    // no client involved.
    void timeSettingsHaveDefaults()
    {
        QCOMPARE(webservices::connectSeconds(), 30);
        QCOMPARE(webservices::idleSeconds(), 120);
        QCOMPARE(webservices::totalSeconds(), 600);
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("SEGUNDOS_MAXIMO"),
                  QStringLiteral("0"));
        // 0 is not taken as "no limit": the default stays, so a request still ends.
        QCOMPARE(webservices::totalSeconds(), 600);
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("SEGUNDOS_SIN_DATOS"),
                  QStringLiteral(" 15 "));
        // Spaces around the number are ignored.
        QCOMPARE(webservices::idleSeconds(), 15);
    }

    // `logged` is the first line the proxy must write, with `%1` for the port of the target and
    // not of the proxy; empty means that the proxy must not be used at all.
    void proxyIsUsedExactlyWhenHostIsSet_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("authentication");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("typedInPlainStore");
        QTest::addColumn<bool>("plainHttp");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("logged");

        // Only the host switches the proxy on. The test writes port, user and password in this row
        // as well, so leftovers of an earlier setup must not matter.
        QTest::newRow("no host: direct, though port and user are set")
            << "" << 1 << "cl@ve:1" << false << false << true << "";
        QTest::newRow("basic") << "127.0.0.1" << 1 << "cl@ve:1" << false << false << true
                               << "CONNECT 127.0.0.1:%1 auth";
        QTest::newRow("basic, password typed into the plain store")
            << "127.0.0.1" << 1 << "cl@ve:1" << true << false << true
            << "CONNECT 127.0.0.1:%1 auth";
        // Plain HTTP needs no tunnel: the proxy gets the whole address in the request itself
        // instead of a CONNECT.
        QTest::newRow("plain http forwarded") << "127.0.0.1" << 1 << "cl@ve:1" << false << true
                                              << true << "POST http://127.0.0.1:%1/echo auth";
        // The log says "noauth" for wrong credentials as for missing ones, so this row and the
        // next two expect the same line.
        QTest::newRow("wrong password") << "127.0.0.1" << 1 << "otra" << false << false << false
                                        << "CONNECT 127.0.0.1:%1 noauth";
        QTest::newRow("no scheme sends no credentials")
            << "127.0.0.1" << 0 << "cl@ve:1" << false << false << false
            << "CONNECT 127.0.0.1:%1 noauth";
        // A scheme number the client does not know is treated like 0: it sends no credentials
        // instead of trying some other scheme.
        QTest::newRow("unknown scheme is none") << "127.0.0.1" << 7 << "cl@ve:1" << false << false
                                                << false << "CONNECT 127.0.0.1:%1 noauth";
    }

    void proxyIsUsedExactlyWhenHostIsSet()
    {
        QFETCH(QString, host);
        QFETCH(int, authentication);
        QFETCH(QString, password);
        QFETCH(bool, typedInPlainStore);
        QFETCH(bool, plainHttp);
        QFETCH(bool, succeeds);
        QFETCH(QString, logged);

        // All the values are written before the client is made, because making it is what reads
        // them.
        UserRegistry registry;
        registry.createKey(kProxyKey);
        registry.writeString(kProxyKey, QStringLiteral("HOST"), host);
        registry.writeInteger(kProxyKey, QStringLiteral("PORT"), proxy_->port());
        registry.writeInteger(kProxyKey, QStringLiteral("AUTENTICATION"), authentication);
        registry.writeString(kProxyKey, QStringLiteral("USER"), QStringLiteral("agente"));
        // The two branches differ only in where the password starts: in the plain registry value,
        // as when somebody types it in there, or in the secret store.
        if (typedInPlainStore) {
            registry.writeString(kProxyKey, QStringLiteral("PASS"), password);
        } else {
            ProxySettings::storePassword(password);
        }

        THttpsClient client;
        // By now the plain value must exist but be empty and the secret store must hold the
        // password, whichever branch ran. For a typed one this proves that it was moved when the
        // client was made; it happens without a host too.
        QCOMPARE(registry.readString(kProxyKey, QStringLiteral("PASS")),
                 std::optional<QString>(QString()));
        QCOMPARE(secret_store::lookup(QStringLiteral("Norvalia"), QStringLiteral("PROXYPASS")),
                 std::optional<QString>(password));
        const int port = plainHttp ? plain_->port() : server_->port();
        const QString target = (plainHttp ? QStringLiteral("http://127.0.0.1:%1/echo")
                                          : QStringLiteral("https://127.0.0.1:%1/echo"))
                                   .arg(port);
        try {
            const QJsonObject echo = report(client.Post(target, QByteArray("<x/>")));
            QVERIFY(succeeds);
            QCOMPARE(bodyOf(echo), QByteArray("<x/>"));
            // The credentials are meant for the proxy alone and must not travel on to the target.
            QVERIFY(header(echo, "proxy-authorization").isEmpty());
        } catch (const Error& error) {
            QVERIFY2(!succeeds, qPrintable(error.message()));
            // The message may be shown or logged, so it must not contain the password.
            QVERIFY(!error.message().contains(password));
        }
        // A row that does not touch the proxy may leave no file; that counts as an empty log.
        QFile log(proxyLog_);
        const QString seen = log.open(QIODevice::ReadOnly)
                                 ? QString::fromLatin1(log.readAll()).trimmed()
                                 : QString();
        if (logged.isEmpty()) {
            QVERIFY2(seen.isEmpty(), qPrintable(seen));
        } else {
            // Only the first line is compared, since the proxy may see further attempts after it.
            QCOMPARE(seen.section(QLatin1Char('\n'), 0, 0), logged.arg(port));
        }
    }

    void proxySettingsAreCreatedWithTheirDefaults()
    {
        THttpsClient client;
        // Making the client is enough to create the missing values; no request is needed.
        QVERIFY(client.proxy().host.isEmpty());
        UserRegistry registry;
        for (const char* name : {"HOST", "USER", "PASS"}) {
            // An optional holding an empty text differs from an empty optional: the value has to
            // exist, so that somebody can find it and fill it in.
            QCOMPARE(registry.readString(kProxyKey, QLatin1String(name)),
                     std::optional<QString>(QString()));
        }
        for (const char* name : {"PORT", "AUTENTICATION"}) {
            QCOMPARE(registry.readInteger(kProxyKey, QLatin1String(name)),
                     std::optional<qint64>(0));
        }
    }

    void hostsAndLatin1Bodies()
    {
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("RADE_URL"),
                  QStringLiteral(" https://rade.example:8443// "));
        // Spaces and all closing slashes go, so that a path can be appended directly; the port
        // stays.
        QCOMPARE(webservices::radeUrl(), QStringLiteral("https://rade.example:8443"));
        QCOMPARE(webservices::relayUrl(), QString());
        QCOMPARE(webservices::minimumTls(), QStringLiteral("1.2"));
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("TLS_MINIMO"),
                  QStringLiteral("0.9"));
        // A version outside the accepted ones does not lower the limit: 0.9 counts as the default.
        QCOMPARE(webservices::minimumTls(), QStringLiteral("1.2"));

        // "ñ" exists in Latin-1 and becomes the byte F1. "€" does not and is written as a numeric
        // reference, U+20AC being 8364. The emoji takes two units in a QString but has to give one
        // reference, 128512, and not one for each half. The markup itself stays as it is.
        QCOMPARE(xmlToLatin1(u"<a b=\"ñ€\">Año 😀</a>"_qs),
                 QByteArray("<a b=\"\xf1&#8364;\">A\xf1o &#128512;</a>"));
    }

private:
    // Leads to the TLS server that the test CA vouches for; tests that need another peer build
    // their address themselves.
    QString url(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(server_->port()) + path;
    }
    void trustTestCa() const
    {
        salvo_ini({}, QStringLiteral("WEBSERVICES"), QStringLiteral("CA_FILE"),
                  certificates_.caFile);
    }

    // Declared before the peers, so it is destroyed after them: the processes stop before the
    // folder with their certificates and log is removed.
    QTemporaryDir certificatesDir_;
    test::ServerCertificates certificates_;
    std::unique_ptr<test::LoopbackPeer> server_;
    std::unique_ptr<test::LoopbackPeer> oldTls_;
    std::unique_ptr<test::LoopbackPeer> plain_;
    std::unique_ptr<test::LoopbackPeer> proxy_;
    // The proxy writes this file and the test reads it. It lies outside env_, because the proxy
    // keeps its path for the whole run.
    QString proxyLog_;
    std::unique_ptr<test::IsolatedEnvironment> env_;
};

// A QCoreApplication is enough for QProcess and QTcpServer, so the tests run without a display.
QTEST_GUILESS_MAIN(TestHttpsClient)
#include "test_https_client.moc"
