// Two workstations send the same pending images at once: two tramidocctl processes over one
// PostgreSQL catalogue, against the loopback RADE service and relay, which count the requests
// that carry each document.
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "customs/submission_batch.h"
#include "customs_fixture.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "support/engine_database.h"
#include "support/image_fixtures.h"
#include "support/session_factory.h"

#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tramidoc;

// The databases, the peers and the session are made once and shared by both data rows, so images
// of the first row are still in the catalogue during the second. The channel inside each document
// number keeps the two sets apart.
class TestParallelBatches : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    test::CustomsPeers peers_;
    QString catalogue_;
    QString reference_;
    std::unique_ptr<ProgramSession> session_;
    int declarantCode_ = 0;

    // The peer's own count of the requests that carried each document so far.
    static QMap<QString, int> requestsPerDocument(const QString& log)
    {
        QMap<QString, int> counts;
        for (const QJsonObject& record : test::peerLog(log)) {
            const QString document = record[QStringLiteral("document")].toString();
            // The count in a record is a running total, so the largest one is the result whatever
            // the order of the records: 1 and then 2 for a document gives 2.
            counts[document] =
                std::max(counts.value(document), record[QStringLiteral("count")].toInt());
        }
        return counts;
    }

    QString scalar(const QString& statement)
    {
        // The statement runs on the test's own connection, so it sees what the two child processes
        // have committed. No row at all gives the same empty string as an empty value.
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

        QVERIFY2(peers_.start(env, QStringLiteral("DECLARANTE PRUEBA")),
                 qPrintable(peers_.failure()));

        // Both names are kept because the child processes open the same two databases by name,
        // through /ALIAS= and /ADUANA=.
        catalogue_ = engine_->freshDataSource();
        reference_ = engine_->freshDataSource();
        TDBParameters parameters;
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = test::EngineDatabases::password();
        parameters.Alias = reference_;
        auto reference = std::make_unique<DBConn>();
        QVERIFY(reference->Connect(parameters));
        // Only the alias changes; the user and password of the reference connection serve the
        // catalogue too.
        parameters.Alias = catalogue_;
        auto db = std::make_unique<DBConn>();
        QVERIFY(db->Connect(parameters));
        session_ = test::sessionOn(std::move(db), std::move(reference),
                                   env.path(QStringLiteral("imagenes")));
        declarantCode_ =
            test::addDeclarant(session_->customs().declarants, QStringLiteral("IMPORTADORA SUR"),
                               QStringLiteral("12345678"), QStringLiteral("DECLARANTE PRUEBA"));
    }

    void cleanupTestCase()
    {
        // The session goes first because it holds connections to the engine's databases, and the
        // engine last because the peers were started in its environment.
        session_.reset();
        peers_.stop();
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
        // The channel goes into the settings, not into this session's configuration, because the
        // sending is done by other processes that read it from there.
        salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"), channel);
        TImagen& image = session_->document().document;
        // Each acceptance takes half a second, so that the two batches overlap.
        QList<qint64> ids;
        for (int n = 1; n <= 8; ++n) {
            // One record object serves all eight images, so it is started afresh for each, and its
            // id is read only after salvar().
            image.inicializo();
            image.numero = QStringLiteral("SLOW-%1-%2").arg(channel).arg(n);
            image.tipo = 1;
            image.pais = 858;
            image.declarante = declarantCode_;
            image.Paginas.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
            image.salvar();
            ids << image.id;
        }

        const QStringList arguments{QStringLiteral("send"), QStringLiteral("--todas"),
                                    QStringLiteral("/ALIAS=") + catalogue_,
                                    QStringLiteral("/ADUANA=") + reference_};
        QProcess first;
        QProcess second;
        // Neither start waits for the other process, and both get identical arguments, so they
        // compete for the same eight rows.
        first.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
        second.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
        // Up to four minutes for each process, the second wait beginning when the first one ends.
        QVERIFY(first.waitForFinished(240000));
        QVERIFY(second.waitForFinished(240000));
        // Either process may have taken a given image, so their outputs are judged together.
        const QString out = QString::fromUtf8(first.readAllStandardOutput()) +
                            QString::fromUtf8(second.readAllStandardOutput());
        for (QProcess* process : {&first, &second}) {
            // 3: some rows were not numbered by this batch (the other one took them).
            QVERIFY2(process->exitCode() == 0 || process->exitCode() == 3,
                     process->readAllStandardError().constData());
        }

        const QMap<QString, int> counts = requestsPerDocument(
            channel == QLatin1String("1") ? peers_.radeLog() : peers_.relayLog());
        for (int n = 1; n <= 8; ++n) {
            // A document that was never posted counts 0 here, so comparing with 1 catches a lost
            // image as well as a doubled one.
            QCOMPARE(counts.value(QStringLiteral("SLOW-%1-%2").arg(channel).arg(n)), 1);
        }
        for (const qint64 id : ids) {
            QVERIFY(!scalar(QStringLiteral("select numero_img from SCAN0002 where id=%1").arg(id))
                         .isEmpty());
            // One batch says it was accepted; the other, if it listed it, that it left it.
            const QStringList lines =
                out.split(QLatin1Char('\n'))
                    .filter(QRegularExpression(QStringLiteral("^%1\t").arg(id)));
            // The pattern above ends in a tab, so id 1 does not pick up the lines of id 12. One
            // acceptance is required over both outputs, even when both processes listed the row.
            QCOMPARE(lines.filter(QStringLiteral("\tImagen Aceptada: ")).size(), 1);
            for (const QString& line : lines) {
                QVERIFY2(line.contains(QLatin1String("\tImagen Aceptada: ")) ||
                             line.endsWith(SubmissionBatch::kClaimedElsewhere),
                         qPrintable(line));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestParallelBatches)
#include "test_parallel_batches.moc"
