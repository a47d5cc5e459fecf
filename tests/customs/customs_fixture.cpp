/*
 * Runs two local HTTPS servers from one script, points the program's settings at them and reads
 * back the JSON logs kept at the paths they were given. A successful start has to come before the
 * URL methods, which dereference the peers it creates, and before untrustedRade, which reuses its
 * folder and log path. When a server or its certificates fail, the reason stays in failure_. The
 * free functions prepare the declarant, the invoice name and the test rows that go with those
 * servers.
 */
#include "customs_fixture.h"

#include "common/settings_store.h"
#include "customs/declarants.h"
#include "data/db_conn.h"
#include "support/isolated_environment.h"
#include "support/statements.h"
#include "support/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace tramidoc::test {

namespace {

const QString kScript = QStringLiteral("loopback_web.py");

} // namespace

bool CustomsPeers::start(IsolatedEnvironment& env, const QString& signer)
{
    folder_ = env.path(QStringLiteral("peers"));
    QDir().mkpath(folder_);
    const auto certificates = ServerCertificates::make(folder_);
    if (!certificates.failure.isEmpty()) {
        failure_ = certificates.failure;
        return false;
    }
    radeLog_ = folder_ + QStringLiteral("/rade.log");
    relayLog_ = folder_ + QStringLiteral("/relay.log");
    rade_ = std::make_unique<LoopbackPeer>(kScript, QStringList{QStringLiteral("rade"),
                                                                certificates.serverCertificate,
                                                                certificates.serverKey, radeLog_});
    relay_ = std::make_unique<LoopbackPeer>(
        kScript, QStringList{QStringLiteral("relay"), certificates.serverCertificate,
                             certificates.serverKey, relayLog_});
    // Port 0 marks a peer that did not come up. The check precedes the settings, so a failed start
    // never writes a URL with port 0.
    for (const LoopbackPeer* peer : {rade_.get(), relay_.get()}) {
        if (peer->port() == 0) {
            failure_ = peer->failure();
            return false;
        }
    }
    const QString section = QStringLiteral("WEBSERVICES");
    salvo_ini({}, section, QStringLiteral("RADE_URL"), radeUrl());
    salvo_ini({}, section, QStringLiteral("RELAY_URL"), relayUrl());
    salvo_ini({}, section, QStringLiteral("CA_FILE"), certificates.caFile);
    env.writeFile(QStringLiteral("data/Norvalia/certificados/firma.p12"),
                  TestCertificates::signingIdentity(signer));
    return true;
}

void CustomsPeers::stop()
{
    // From here until another start, relayUrl and radeUrl would dereference null.
    relay_.reset();
    rade_.reset();
}

QString CustomsPeers::relayUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(relay_->port());
}

QString CustomsPeers::radeUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(rade_->port());
}

std::unique_ptr<LoopbackPeer> CustomsPeers::untrustedRade()
{
    // A separate folder keeps the second certificate set from overwriting the first, which CA_FILE
    // still names. The peer shares radeLog_, so its entries land among those of the main one, and
    // RADE_URL is left unchanged.
    const QString other = folder_ + QStringLiteral("/other");
    QDir().mkpath(other);
    const auto certificates = ServerCertificates::make(other);
    if (!certificates.failure.isEmpty()) {
        failure_ = certificates.failure;
        return nullptr;
    }
    auto peer = std::make_unique<LoopbackPeer>(
        kScript, QStringList{QStringLiteral("rade"), certificates.serverCertificate,
                             certificates.serverKey, radeLog_});
    if (peer->port() == 0) {
        failure_ = peer->failure();
        return nullptr;
    }
    return peer;
}

QList<QJsonObject> peerLog(const QString& log)
{
    QFile file(log);
    QList<QJsonObject> lines;
    // A log that cannot be opened gives an empty list, the same as one without requests.
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                lines << QJsonDocument::fromJson(line).object();
            }
        }
    }
    return lines;
}

QMap<QString, int> requestsPerDocument(const QString& log)
{
    QMap<QString, int> counts;
    for (const QJsonObject& line : peerLog(log)) {
        // A new key starts at 0, so lines for A, B, A give A=2 and B=1. Lines without a document
        // count under the empty string.
        ++counts[line[QStringLiteral("document")].toString()];
    }
    return counts;
}

bool matches(const QString& actual, const QString& expected)
{
    // Only a final star is a wildcard: "FAC*" accepts "FAC-12", and "*" alone accepts any text.
    return expected.endsWith(QLatin1Char('*')) ? actual.startsWith(expected.chopped(1))
                                               : actual == expected;
}

int addDeclarant(__declarantes_imagen& declarants, const QString& name, const QString& nroDoc,
                 const QString& certificate)
{
    declarants.inicializo();
    declarants.nombre = name;
    declarants.tipo_doc = 1;
    declarants.nro_doc = nroDoc;
    declarants.certificado = certificate;
    declarants.salvo();
    return declarants.codigo;
}

void renameWsDnaInvoice(DBConn& reference)
{
    // With its own name in this table, the type shows which channel supplied it: captionPerChannel
    // expects "Factura DNA" for channel 2 and "Factura comercial" for channel 1.
    exec(reference,
         QStringLiteral(
             "update DUA00150 set codigo_dna='FDNA', nombre='Factura DNA' where codigo=1"));
}

void captionPerChannel()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("type");
    QTest::newRow("rade") << 1 << QStringLiteral("Envio de Imagenes a DNA - Via RADE")
                          << QStringLiteral("Factura comercial");
    QTest::newRow("ws") << 2 << QStringLiteral("Envio de Imagenes a DNA - Via WS DNA")
                        << QStringLiteral("Factura DNA");
}

} // namespace tramidoc::test
