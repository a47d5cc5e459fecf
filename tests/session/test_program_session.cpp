// The start-up's steps after the objects exist, on the test's own databases: the image server's
// status, the search lists of the channel, and the working folders.
#include "catalogue/configuration.h"
#include "common/settings_store.h"
#include "reference/reference_database.h"
#include "support/engine_database.h"
#include "support/ftp_server.h"
#include "support/recording_notifier.h"
#include "support/session_factory.h"
#include "support/statements.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace tramidoc;

class TestProgramSession : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    int sessions_ = 0;

    // A new catalogue and reference database; the first scanned-document type of each channel
    // renamed after it, so that the lists tell the channels apart.
    std::unique_ptr<ProgramSession> newSession()
    {
        auto db = std::make_unique<DBConn>();
        auto reference = std::make_unique<DBConn>();
        if (!engine_->connectFresh(*db) || !engine_->connectFresh(*reference)) {
            return nullptr;
        }
        createReferenceDatabase(*reference);
        for (const QString& statement :
             {QStringLiteral("update DUA00150 set nombre='Factura WS DNA' where codigo=1"),
              QStringLiteral("update DUA00175 set nombre='Factura RADE' where codigo=1")}) {
            test::exec(*reference, statement);
        }
        const QString images = QStringLiteral("imagenes%1").arg(++sessions_);
        return test::sessionOn(std::move(db), std::move(reference),
                               engine_->environment().path(images));
    }

private slots:
    void initTestCase()
    {
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
    }

    void imageServerStatus_data()
    {
        QTest::addColumn<int>("store");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("status");
        QTest::newRow("directory store: no server")
            << static_cast<int>(ImageStoreKind::Directory) << true << QString();
        QTest::newRow("FTP server answering") << static_cast<int>(ImageStoreKind::Ftp) << true
                                              << QStringLiteral("Conectado al Servidor");
        QTest::newRow("FTP server down") << static_cast<int>(ImageStoreKind::Ftp) << false
                                         << QStringLiteral("Sin conexion al Servidor: *");
    }

    // The status line's text; start-up goes on whatever the server does.
    void imageServerStatus()
    {
        QFETCH(int, store);
        QFETCH(bool, serverUp);
        QFETCH(QString, status);
        const QString root = engine_->environment().path(QStringLiteral("ftp"));
        QDir().mkpath(root);
        test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        if (!serverUp) {
            server.stop();
        }
        const auto session = newSession();
        QVERIFY(session);
        __config& config = session->catalogue().configuration;
        config.tipo_store = store;
        config.ip = QStringLiteral("127.0.0.1");
        config.port = server.port();
        config.salvo();

        session->bringUpToDate({});
        // "text*": the text, then the reason.
        if (status.endsWith(QLatin1Char('*'))) {
            QVERIFY2(session->estado().startsWith(status.chopped(1)) &&
                         session->estado().size() > status.size(),
                     qPrintable(session->estado()));
        } else {
            QCOMPARE(session->estado(), status);
        }
    }

    void searchListsFollowTheChannel_data()
    {
        QTest::addColumn<int>("rade");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("via RADE") << 1 << QStringLiteral("Factura RADE")
                                  << QStringLiteral("Factura WS DNA");
        QTest::newRow("via WS DNA")
            << 2 << QStringLiteral("Factura WS DNA") << QStringLiteral("Factura RADE");
    }

    // The configuration is loaded before the lists are read, so its channel picks the table.
    void searchListsFollowTheChannel()
    {
        QFETCH(int, rade);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        const auto session = newSession();
        QVERIFY(session);
        // The channel is a setting of the workstation, as the configuration dialog keeps it.
        salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"), QString::number(rade));

        session->bringUpToDate({});
        const ReferenceLists lists = session->references();
        QVERIFY(lists.searchTypes.contains(shown));
        QVERIFY(!lists.searchTypes.contains(hidden));
        QVERIFY(!lists.searchCountries.empty());
    }

    // The first start in a working folder without them makes the three folders, records them and
    // says so once each; the next start says nothing.
    void workingFoldersAreMadeOnce()
    {
        const auto session = newSession();
        QVERIFY(session);
        test::RecordingNotifier notifier;
        session->cargo_directorios();
        QCOMPARE(notifier.errors(),
                 QStringList({QStringLiteral("No se configuro directorio temporal en INI"),
                              QStringLiteral("No se configuró directorio IN en INI"),
                              QStringLiteral("No se configuro directorio Out en INI")}));
        for (const QString& key :
             {QStringLiteral("TEMP"), QStringLiteral("IN"), QStringLiteral("OUT")}) {
            const QString folder = QDir::currentPath() + QLatin1Char('/') + key;
            QVERIFY(QDir(folder).exists());
            QCOMPARE(leo_ini({}, QStringLiteral("DIRECTORIOS"), key), folder);
        }

        notifier.clear();
        session->cargo_directorios();
        QVERIFY(notifier.errors().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProgramSession)
#include "test_program_session.moc"
