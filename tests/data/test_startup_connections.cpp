/*
 * Checks how the program opens its two databases at start: the switches are read from the
 * arguments, connectDatabases() opens the catalogue first and the customs database after it, and
 * each failure reaches the user as one exact message. The tests share one isolated environment
 * with its registered data sources, and a server of each engine that starts when first needed. The
 * connection parameters live in a process-wide record, ParametrosBase(), which init() clears
 * before each test. A RecordingNotifier must exist before connectDatabases() runs, since the
 * messages are read back from it.
 */
#include "common/secret_store.h"
#include "data/startup_connections.h"
#include "support/isolated_environment.h"
#include "support/mariadb_server.h"
#include "support/odbc_data_sources.h"
#include "support/postgres_server.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <memory>

using tramidoc::StartupConnections;
using tramidoc::StartupSwitches;

// Cases that need "DNA" registered run in a process of their own (the program smoke test):
// the driver manager would remember here that it is missing.
class TestStartupConnections : public QObject {
    Q_OBJECT

    std::unique_ptr<tramidoc::test::IsolatedEnvironment> env_;
    std::unique_ptr<tramidoc::test::OdbcDataSources> sources_;
    // Null until a data row first asks for this engine, so a run limited to other tests starts no
    // server.
    std::unique_ptr<tramidoc::test::PostgresServer> postgres_;
    std::unique_ptr<tramidoc::test::MariaDbServer> mariadb_;
    // Gives each failing source an alias of its own (SERVIDOR1, SERVIDOR2 and so on), so no row
    // meets the attributes registered for an earlier one.
    int sourceCount_ = 0;

    // The customs database is looked for as dna.mdb in this directory when its alias cannot be
    // opened.
    QString cwd() const { return QDir::currentPath(); }

    // The attributes of a data source on a server of `engine` started for the suite (once).
    tramidoc::test::OdbcDataSources::Attributes serverAttributes(const QString& engine)
    {
        // Any name other than postgresql is taken as MariaDB.
        if (engine == QLatin1String("postgresql")) {
            if (!postgres_) {
                postgres_ =
                    std::make_unique<tramidoc::test::PostgresServer>(QStringLiteral("quillwort"));
                if (!postgres_->start()) {
                    // Ends the whole run: the function has to return attributes, so QVERIFY cannot
                    // be used, and without the server the rows that need it mean nothing.
                    qFatal("PostgreSQL: %s", qPrintable(postgres_->error()));
                }
            }
            return postgres_->dataSourceAttributes();
        }
        if (!mariadb_) {
            mariadb_ = std::make_unique<tramidoc::test::MariaDbServer>(QStringLiteral("quillwort"));
            if (!mariadb_->start()) {
                qFatal("MariaDB: %s", qPrintable(mariadb_->error()));
            }
        }
        return mariadb_->dataSourceAttributes();
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<tramidoc::test::IsolatedEnvironment>();
        // Both variables matter: D-Bus clients without an address look for the socket named bus in
        // XDG_RUNTIME_DIR. With the address gone and the directory moved, the tests do not reach
        // the session of the user who runs them.
        env_->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        env_->setVariable("XDG_RUNTIME_DIR", QFile::encodeName(env_->path(QStringLiteral("tmp"))));
        sources_ = std::make_unique<tramidoc::test::OdbcDataSources>(*env_);
        sources_->addSqlite(QStringLiteral("CATALOGO"), env_->path(QStringLiteral("cat.db")));
        sources_->addSqlite(QStringLiteral("ADUANA_BUENA"), env_->path(QStringLiteral("adu.db")));
    }

    void cleanupTestCase()
    {
        // The servers and the sources go before the environment in which they were set up.
        postgres_.reset();
        mariadb_.reset();
        sources_.reset();
        env_.reset();
    }

    void init()
    {
        // connectDatabases() leaves the last parameters here, so a test that checks an empty path
        // would otherwise see those of the test before.
        tramidoc::ParametrosBase() = {};
        // A copy left by the fallback test would let the customs connection succeed where its
        // failure is expected.
        QFile::remove(cwd() + QStringLiteral("/dna.mdb"));
    }

    void readsSwitches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("customs");
        QTest::addColumn<bool>("eliminar");
        const QString dbscan = QStringLiteral("DBSCAN");
        const QString aduana = QStringLiteral("ADUANA");
        QTest::newRow("none") << QStringList{} << dbscan << aduana << false;
        QTest::newRow("upper-cased") << QStringList{QStringLiteral("/alias=scan2")}
                                     << QStringLiteral("SCAN2") << aduana << false;
        // A switch without a value empties the alias; it does not keep the default DBSCAN.
        QTest::newRow("no value") << QStringList{QStringLiteral("/ALIAS")} << QString() << aduana
                                  << false;
        // This switch is a flag: its presence counts and the value is ignored.
        QTest::newRow("eliminar with a value")
            << QStringList{QStringLiteral("/ELIMINAR=x")} << dbscan << aduana << true;
        QTest::newRow("later wins")
            << QStringList{QStringLiteral("/ADUANA=uno"), QStringLiteral("/aduana=dos")} << dbscan
            << QStringLiteral("DOS") << false;
        // Reading stops at the first empty argument, so /ADUANA=B is not seen and the customs
        // alias keeps its default.
        QTest::newRow("empty ends the reading")
            << QStringList{QStringLiteral("/ALIAS=A"), QString(), QStringLiteral("/ADUANA=B")}
            << QStringLiteral("A") << aduana << false;
        QTest::newRow("leading dashes")
            << QStringList{QStringLiteral("--alias=c"), QStringLiteral("--eliminar")}
            << QStringLiteral("C") << aduana << true;
        // The name must match whole, so ALIASX is not ALIAS, and an argument without a slash or
        // dashes is no switch.
        QTest::newRow("others ignored")
            << QStringList{QStringLiteral("/ALIASX=1"), QStringLiteral("ALIAS=2")} << dbscan
            << aduana << false;
        // The first equals sign splits name from value; the quotes are dropped and the second
        // equals sign stays in the value.
        QTest::newRow("quotes group") << QStringList{QStringLiteral("/ALIAS=\"a=b\"")}
                                      << QStringLiteral("A=B") << aduana << false;
    }

    void readsSwitches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, catalogue);
        QFETCH(QString, customs);
        QFETCH(bool, eliminar);
        const StartupSwitches switches = tramidoc::readStartSwitches(arguments);
        QCOMPARE(switches.catalogueAlias, catalogue);
        QCOMPARE(switches.customsAlias, customs);
        QCOMPARE(switches.eliminar, eliminar);
    }

    void catalogueFailureEndsWithItsMessage()
    {
        tramidoc::test::RecordingNotifier notifier;
        // The bare switch gives an empty alias, so the attempt fails for want of a source name
        // before any server is involved.
        const StartupConnections result =
            tramidoc::connectDatabases(tramidoc::readStartSwitches({QStringLiteral("/ALIAS")}));
        QVERIFY(!result.connected());
        QVERIFY(!result.BaseImagenes->IsConnected());
        // The customs connection is not even created once the catalogue has failed; compare
        // customsFailureEndsWithItsMessage(), where it exists but is not connected.
        QVERIFY(!result.BaseAduana);
        // The lines of a message are separated by a carriage return alone. The alias would follow
        // "ODBC: ", and here it is empty.
        QCOMPARE(notifier.errors(),
                 QStringList{QStringLiteral("No se pudo conectar a base de datos de Imagenes\r"
                                            "ODBC: \rNo se indicó la fuente de datos")});
    }

    // A catalogue on a server that refuses says why, in the person's words, after the line that
    // names the catalogue.
    void catalogueFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        const QString refused = QStringLiteral(
            "El servidor de la base de datos rechazó el usuario o la contraseña; compruebe la "
            "contraseña de la base de datos (tramidocctl config secret DBPASS)");
        const QString reached = QStringLiteral("No se pudo llegar al servidor de la base de datos; "
                                               "compruebe que esté en marcha y que la red llegue a "
                                               "él");
        const QString missing = QStringLiteral("La base de datos \"nada\" no existe en el "
                                               "servidor; compruebe su nombre en la fuente de "
                                               "datos");
        // Three faults on two engines make six rows. The expected reason does not depend on the
        // engine, so the drivers' different errors must come out in the same words.
        for (const QString& engine : {QStringLiteral("postgresql"), QStringLiteral("mariadb")}) {
            QTest::addRow("%s, wrong password", qPrintable(engine))
                << engine << QStringLiteral("password") << refused;
            QTest::addRow("%s, closed port", qPrintable(engine))
                << engine << QStringLiteral("port") << reached;
            QTest::addRow("%s, missing database", qPrintable(engine))
                << engine << QStringLiteral("database") << missing;
        }
    }

    void catalogueFailureSaysWhy()
    {
        QFETCH(QString, engine);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        // A copy, so the port or database changed below does not touch what the next row gets.
        auto attributes = serverAttributes(engine);
        for (auto& [key, value] : attributes) {
            if (fault == QLatin1String("port") && key == QLatin1String("Port")) {
                // A port that was free a moment ago: nothing listens there.
                QTcpServer probe;
                // Without a port number the system picks a free one; the probe closes at the end
                // of this branch and frees it again.
                QVERIFY(probe.listen(QHostAddress::LocalHost));
                value = QString::number(probe.serverPort());
            } else if (fault == QLatin1String("database") && key == QLatin1String("Database")) {
                value = QStringLiteral("nada");
            }
        }
        const QString alias = QStringLiteral("SERVIDOR%1").arg(++sourceCount_);
        sources_->addUser(alias,
                          engine == QLatin1String("postgresql")
                              ? QStringLiteral("PostgreSQL Unicode")
                              : QStringLiteral("MariaDB Unicode"),
                          attributes);
        // The other faults need no stored password: the program's default one is the one the
        // servers were started with. Only this row puts a wrong password in its way.
        if (fault == QLatin1String("password")) {
            tramidoc::secret_store::store(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"),
                                          QStringLiteral("mala"));
        }
        tramidoc::test::RecordingNotifier notifier;
        const StartupConnections result = tramidoc::connectDatabases(
            tramidoc::readStartSwitches({QStringLiteral("/ALIAS=") + alias}));
        // Removed before the checks, because a failed check returns at once and would leave the
        // wrong password to the tests that follow.
        tramidoc::secret_store::remove(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"));
        QVERIFY(!result.connected());
        QCOMPARE(notifier.errors(),
                 QStringList{QStringLiteral("No se pudo conectar a base de datos de Imagenes\r"
                                            "ODBC: ") +
                             alias + QLatin1Char('\r') + reason});
    }

    void opensBothByAlias()
    {
        tramidoc::test::RecordingNotifier notifier;
        // Written in lower case on purpose: the aliases are registered in upper case and the
        // switches are converted.
        const StartupConnections result = tramidoc::connectDatabases(tramidoc::readStartSwitches(
            {QStringLiteral("/alias=catalogo"), QStringLiteral("/aduana=aduana_buena")}));
        QVERIFY(result.connected());
        QCOMPARE(result.BaseImagenes->Alias(), QStringLiteral("CATALOGO"));
        QCOMPARE(result.BaseImagenes->TipoMotor(), QStringLiteral("SQLITE"));
        QCOMPARE(result.BaseAduana->Alias(), QStringLiteral("ADUANA_BUENA"));
        QVERIFY(result.BaseAduana->IsConnected());
        QCOMPARE(tramidoc::ParametrosBase().Username, QStringLiteral("sysdba"));
        QCOMPARE(tramidoc::ParametrosBase().Password, QStringLiteral("quillwort"));
        // Both databases were opened by alias, so no file path may be left in the record.
        QVERIFY(tramidoc::ParametrosBase().Path.isEmpty());
        QVERIFY(notifier.errors().isEmpty());
    }

    void passwordComesFromTheSecretStore()
    {
        tramidoc::secret_store::store(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"),
                                      QStringLiteral("otra"));
        tramidoc::test::RecordingNotifier notifier;
        tramidoc::connectDatabases(tramidoc::readStartSwitches(
            {QStringLiteral("/ALIAS=CATALOGO"), QStringLiteral("/ADUANA=ADUANA_BUENA")}));
        // As above, the secret goes before the comparison that may end the test.
        tramidoc::secret_store::remove(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"));
        // A stored password takes precedence over the default one seen in opensBothByAlias().
        QCOMPARE(tramidoc::ParametrosBase().Password, QStringLiteral("otra"));
    }

    void customsFallsBackToTheFileAndKeepsItsPath()
    {
        const QString file = cwd() + QStringLiteral("/dna.mdb");
        QVERIFY(QFile::copy(qEnvironmentVariable("TRAMIDOC_SOURCE_DIR") +
                                QStringLiteral("/../shared/fixtures/access-sample.mdb"),
                            file));
        // QFile::copy() carries the permissions over, so a read-only source tree would give a
        // read-only copy.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        tramidoc::test::RecordingNotifier notifier;
        const StartupConnections result = tramidoc::connectDatabases(tramidoc::readStartSwitches(
            {QStringLiteral("/ALIAS=CATALOGO"), QStringLiteral("/ADUANA=NO_REGISTRADA")}));
        QVERIFY(result.connected());
        QVERIFY(notifier.errors().isEmpty());
        // The connection takes the alias DNA, not the unregistered one that was asked for.
        QCOMPARE(result.BaseAduana->Alias(), QStringLiteral("DNA"));
        QCOMPARE(result.BaseAduana->Path(), file);
        // The next connection opened from the record sees the same file.
        QCOMPARE(tramidoc::ParametrosBase().Path, file);
        QCOMPARE(tramidoc::ParametrosBase().Alias, QStringLiteral("DNA"));
    }

    void customsFailureEndsWithItsMessage()
    {
        tramidoc::test::RecordingNotifier notifier;
        const StartupConnections result = tramidoc::connectDatabases(tramidoc::readStartSwitches(
            {QStringLiteral("/ALIAS=CATALOGO"), QStringLiteral("/ADUANA=NO_REGISTRADA")}));
        // No dna.mdb exists here, as init() removed it, so both ways fail. The message names the
        // missing file first and then the alias with its reason.
        QVERIFY(!result.connected());
        // The catalogue stays open although the start as a whole counts as failed.
        QVERIFY(result.BaseImagenes->IsConnected());
        QVERIFY(!result.BaseAduana->IsConnected());
        QCOMPARE(notifier.errors(),
                 QStringList{QStringLiteral("No se pudo conectar a base de datos de Aduana\r"
                                            "No se encuentra ") +
                             cwd() +
                             QStringLiteral("/dna.mdb\rODBC: NO_REGISTRADA\rLa fuente de datos no "
                                            "está registrada; regístrela (tramidocctl init) o "
                                            "compruebe su nombre")});
    }
};

QTEST_GUILESS_MAIN(TestStartupConnections)
#include "test_startup_connections.moc"
