// Two workstations send the same pending images at once: two tramidocctl processes over one
// PostgreSQL catalogue, against the loopback RADE service and relay, which count the requests
// that carry each document.
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "customs/submission_batch.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "image_fixtures.h"
#include "images/document_record.h"
#include "loopback_peer.h"
#include "support/engine_database.h"
#include "support/session_factory.h"
#include "support/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tramidoc;

class TestParallelBatches : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    std::unique_ptr<test::LoopbackPeer> rade_;
    std::unique_ptr<test::LoopbackPeer> relay_;
    QString radeLog_;
    QString relayLog_;
    QString catalogue_;
    QString reference_;
    std::unique_ptr<ProgramSession> session_;
    int declarantCode_ = 0;

    // The peer's own count of the requests that carried each document so far.
    static QMap<QString, int> requestsPerDocument(const QString& log)
    {
        QMap<QString, int> counts;
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QJsonObject record = QJsonDocument::fromJson(line).object();
                if (!record.isEmpty()) {
                    const QString document = record[QStringLiteral("document")].toString();
                    counts[document] =
                        std::max(counts.value(document), record[QStringLiteral("count")].toInt());
                }
            }
        }
        return counts;
    }

    QString scalar(const QString& statement)
    {
        TImpQuery q(session_->catalogue().connection);
        q.SQL() << statement;
        q.Open();
        return q.Eof() ? QString() : q.Fields(0).AsString().trimmed();
    }

private slots:
    void initTestCase()
    {
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
        test::IsolatedEnvironment& env = engine_->environment();
        // The settings written here are the command line's own.
        program::setExecutableFileName(QStringLiteral("tramidoc"));
        env.setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);

        const QString peers = env.path(QStringLiteral("peers"));
        QDir().mkpath(peers);
        const auto certificates = test::ServerCertificates::make(peers);
        QVERIFY2(certificates.failure.isEmpty(), qPrintable(certificates.failure));
        radeLog_ = peers + QStringLiteral("/rade.log");
        relayLog_ = peers + QStringLiteral("/relay.log");
        rade_ = std::make_unique<test::LoopbackPeer>(QStringLiteral("loopback_web.py"),
                                                     QStringList{QStringLiteral("rade"),
                                                                 certificates.serverCertificate,
                                                                 certificates.serverKey, radeLog_});
        QVERIFY2(rade_->port() != 0, qPrintable(rade_->failure()));
        relay_ = std::make_unique<test::LoopbackPeer>(
            QStringLiteral("loopback_web.py"), QStringList{QStringLiteral("relay"), relayLog_});
        QVERIFY2(relay_->port() != 0, qPrintable(relay_->failure()));
        const QString section = QStringLiteral("WEBSERVICES");
        salvo_ini({}, section, QStringLiteral("RADE_URL"),
                  QStringLiteral("https://127.0.0.1:%1").arg(rade_->port()));
        salvo_ini({}, section, QStringLiteral("RELAY_URL"),
                  QStringLiteral("http://127.0.0.1:%1").arg(relay_->port()));
        salvo_ini({}, section, QStringLiteral("CA_FILE"), certificates.caFile);
        env.writeFile(QStringLiteral("data/Norvalia/certificados/firma.p12"),
                      test::TestCertificates::signingIdentity(QStringLiteral("DECLARANTE PRUEBA")));

        catalogue_ = engine_->freshDataSource();
        reference_ = engine_->freshDataSource();
        TDBParameters parameters;
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = test::EngineDatabases::password();
        parameters.Alias = reference_;
        auto reference = std::make_unique<DBConn>();
        QVERIFY(reference->Connect(parameters));
        parameters.Alias = catalogue_;
        auto db = std::make_unique<DBConn>();
        QVERIFY(db->Connect(parameters));
        session_ = test::sessionOn(std::move(db), std::move(reference),
                                   env.path(QStringLiteral("imagenes")));
        __declarantes_imagen& declarants = session_->customs().declarants;
        declarants.inicializo();
        declarants.nombre = QStringLiteral("IMPORTADORA SUR");
        declarants.tipo_doc = 1;
        declarants.nro_doc = QStringLiteral("12345678");
        declarants.certificado = QStringLiteral("DECLARANTE PRUEBA");
        declarants.salvo();
        declarantCode_ = declarants.codigo;
    }

    void cleanupTestCase()
    {
        session_.reset();
        relay_.reset();
        rade_.reset();
        engine_.reset();
    }

    void eachImageIsSentOnce_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("rade") << QStringLiteral("1");
        QTest::newRow("relay") << QStringLiteral("2");
    }

    void eachImageIsSentOnce()
    {
        QFETCH(QString, channel);
        salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"), channel);
        TImagen& image = session_->document().document;
        // Each acceptance takes half a second, so that the two batches overlap.
        QList<qint64> ids;
        for (int n = 1; n <= 8; ++n) {
            image.inicializo();
            image.numero = QStringLiteral("SLOW-%1-%2").arg(channel).arg(n);
            image.tipo = 1;
            image.pais = 858;
            image.declarante = declarantCode_;
            image.Paginas.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
            image.salvar();
            ids << image.id;
        }

        const QStringList arguments{QStringLiteral("send"), QStringLiteral("--all"),
                                    QStringLiteral("/ALIAS=") + catalogue_,
                                    QStringLiteral("/ADUANA=") + reference_};
        QProcess first;
        QProcess second;
        first.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
        second.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
        QVERIFY(first.waitForFinished(240000));
        QVERIFY(second.waitForFinished(240000));
        const QString out = QString::fromUtf8(first.readAllStandardOutput()) +
                            QString::fromUtf8(second.readAllStandardOutput());
        for (QProcess* process : {&first, &second}) {
            // 3: some rows were not numbered by this batch (the other one took them).
            QVERIFY2(process->exitCode() == 0 || process->exitCode() == 3,
                     process->readAllStandardError().constData());
        }

        const QMap<QString, int> counts =
            requestsPerDocument(channel == QLatin1String("1") ? radeLog_ : relayLog_);
        for (int n = 1; n <= 8; ++n) {
            QCOMPARE(counts.value(QStringLiteral("SLOW-%1-%2").arg(channel).arg(n)), 1);
        }
        for (const qint64 id : ids) {
            QVERIFY(!scalar(QStringLiteral("select numero_img from SCAN0002 where id=%1").arg(id))
                         .isEmpty());
            // One batch says it was accepted; the other, if it listed it, that it left it.
            const QStringList lines =
                out.split(QLatin1Char('\n'))
                    .filter(QRegularExpression(QStringLiteral("^%1\t").arg(id)));
            QCOMPARE(lines.filter(QStringLiteral("\tImagen Aceptada: ")).size(), 1);
            for (const QString& line : lines) {
                QVERIFY2(line.contains(QLatin1String("\tImagen Aceptada: ")) ||
                             line.endsWith(Tenvio_imagenes::kClaimedElsewhere),
                         qPrintable(line));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestParallelBatches)
#include "test_parallel_batches.moc"
