/*
 * Runs Python helpers as child processes for the tests and makes the certificates they serve with.
 * The LoopbackPeer constructor blocks until the helper has printed its port or has ended, so a
 * caller can read port() at once; the destructor kills the helper. ServerCertificates::make runs
 * openssl three times in one folder, the later steps reading files that the earlier ones left
 * there. Trouble is reported through a failure text, which the caller has to check before using
 * the result.
 */
#include "loopback_peer.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace tramidoc::test {

namespace {

// With the variable unset the result is just "/tests/customs", counted from the root of the file
// system.
QString sourceFolder()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("TRAMIDOC_SOURCE_DIR")) +
           QStringLiteral("/tests/customs");
}

// Empty when the command succeeded, otherwise the command line with what openssl wrote to its
// error output.
QString runOpenssl(const QStringList& arguments, const QString& folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    // There is no time limit. The wait also returns false when openssl could not be started, so a
    // missing tool counts as a failed step.
    if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0) {
        return QStringLiteral("openssl ") + arguments.join(QLatin1Char(' ')) +
               QStringLiteral(": ") + QString::fromLocal8Bit(openssl.readAllStandardError());
    }
    return {};
}

} // namespace

LoopbackPeer::LoopbackPeer(const QString& script, const QStringList& arguments)
{
    // Python's error messages go straight to the test's own output, which leaves standard output
    // for the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{sourceFolder() + QLatin1Char('/') + script} + arguments);
    if (!process_.waitForStarted(-1)) {
        failure_ = process_.errorString();
        return;
    }
    // One wake-up may bring only part of the line, so the loop asks for a complete one; a helper
    // that dies early ends it through the state check.
    while (!process_.canReadLine() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(-1);
    }
    // An empty or non-numeric line converts to 0, the value that stands for "did not start".
    port_ = QString::fromLatin1(process_.readLine()).trimmed().toInt();
    if (port_ == 0) {
        failure_ = QStringLiteral("the peer ") + script + QStringLiteral(" printed no port");
    }
}

LoopbackPeer::~LoopbackPeer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        // The wait lets the killed process end before process_ is destroyed, since QProcess warns
        // when it goes while its program runs.
        process_.waitForFinished(-1);
    }
}

ServerCertificates ServerCertificates::make(const QString& folder)
{
    ServerCertificates made;
    const QDir dir(folder);
    made.caFile = dir.filePath(QStringLiteral("ca.pem"));
    made.serverCertificate = dir.filePath(QStringLiteral("server.pem"));
    made.serverKey = dir.filePath(QStringLiteral("server.key"));
    QFile extensions(dir.filePath(QStringLiteral("server.ext")));
    // The certificate names the IP address alone, so a client that connects to "localhost" must
    // find a mismatch.
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                         "extendedKeyUsage=serverAuth\n") < 0) {
        made.failure = extensions.errorString();
        return made;
    }
    // Closing writes the buffered text out before the third openssl step reads the file.
    extensions.close();
    // The order matters: the CA's key and certificate, then the server's key and request, then the
    // signature that needs all of them. "-nodes" leaves the keys unencrypted, so openssl asks for
    // no passphrase.
    const QList<QStringList> steps = {
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
         QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
         QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
         QStringLiteral("/CN=Tramidoc Prueba CA"), QStringLiteral("-addext"),
         QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
         QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
        {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
         QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
         QStringLiteral("/CN=127.0.0.1")},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
         QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
         QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
         QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
         QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.pem")}};
    for (const QStringList& step : steps) {
        // The first failing step leaves its text here and ends the loop, as later steps need its
        // files; after three good steps the text is empty.
        made.failure = runOpenssl(step, folder);
        if (!made.failure.isEmpty()) {
            break;
        }
    }
    return made;
}

} // namespace tramidoc::test
