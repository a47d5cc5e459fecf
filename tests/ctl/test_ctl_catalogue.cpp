// The command line over the embedded default: init, folders, config, list and search.
#include "support/isolated_environment.h"
#include "support/program_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using tramidoc::test::IsolatedEnvironment;

using Run = tramidoc::test::ProgramRun;

class TestCtlCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;

    static Run ctl(const QStringList& arguments)
    {
        return tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
    }

    Run ctlOk(const QStringList& arguments)
    {
        Run run = ctl(arguments);
        if (run.code != 0) {
            qWarning().noquote() << arguments.join(QLatin1Char(' ')) << "->" << run.code << run.err;
        }
        return run;
    }

private slots:
    // One fresh user account for the whole suite: the commands build on each other.
    void initTestCase()
    {
        env_ = std::make_unique<IsolatedEnvironment>();
        // A user's own ODBC list, and no session bus (so no real keyring).
        env_->setVariable("ODBCINI", QFile::encodeName(env_->path(QStringLiteral("odbc.ini"))));
        env_->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        const QString runtime = env_->path(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        env_->setVariable("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    void cleanupTestCase() { env_.reset(); }

    void initTwiceChangesNothing()
    {
        const Run first = ctlOk({QStringLiteral("init")});
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.contains(QStringLiteral("Catálogo: creado")));
        const QString working = env_->path(QStringLiteral("data/tramidoc"));
        QVERIFY(QFile::exists(working + QStringLiteral("/tramidoc.db")));
        QVERIFY(QFile::exists(working + QStringLiteral("/aduana.db")));

        const Run second = ctlOk({QStringLiteral("init")});
        QCOMPARE(second.code, 0);
        QVERIFY(second.out.contains(QStringLiteral("Catálogo: ya existe")));
        QVERIFY(second.out.contains(QStringLiteral("DBSCAN: ya registrada")));
        QFile odbc(env_->path(QStringLiteral("odbc.ini")));
        QVERIFY(odbc.open(QIODevice::ReadOnly));
        QCOMPARE(odbc.readAll().count("[DBSCAN]"), 1);
    }

    void foldersShowsTheSystemFolders()
    {
        const Run run = ctlOk({QStringLiteral("folders")});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(lines.at(i).startsWith(QString::number(i + 1) + QLatin1Char('\t')));
            QVERIFY(lines.at(i).endsWith(QLatin1String("(sistema)")));
        }
    }

    void configShowsAndSets()
    {
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("RUC"),
                        QStringLiteral("210000000019")})
                     .code,
                 0);
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("2")})
                     .code,
                 0);
        QCOMPARE(ctlOk({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("CONFIGURACION/PASSFTP"), QStringLiteral("s3creto")})
                     .code,
                 0);
        const Run secret = tramidoc::test::runProgram(
            QStringLiteral(TRAMIDOCCTL_EXE),
            {QStringLiteral("config"), QStringLiteral("secret"), QStringLiteral("DBPASS")},
            "otra clave\n");
        QCOMPARE(secret.code, 0);
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("secret"), QStringLiteral("DBPASS")})
                     .code,
                 1); // nothing given: nothing stored
        QFile secrets(env_->path(QStringLiteral("config/Norvalia/secretos.json")));
        QVERIFY(secrets.open(QIODevice::ReadOnly));
        QVERIFY(secrets.readAll().contains("otra clave"));
        QCOMPARE(secrets.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        const Run bad = ctl({QStringLiteral("config"), QStringLiteral("set"),
                             QStringLiteral("port"), QStringLiteral("x")});
        QCOMPARE(bad.code, 1);
        QVERIFY(bad.err.contains(QStringLiteral("espera un número")));

        const Run shown = ctlOk({QStringLiteral("config")});
        QVERIFY(shown.out.contains(QStringLiteral("RUC\t210000000019\n")));
        QVERIFY(shown.out.contains(QStringLiteral("IMPORTACION/COLOR\t2\n")));
        QVERIFY(shown.out.contains(QStringLiteral("tipo_store\t1\n")));
        QVERIFY(!shown.out.contains(QStringLiteral("s3creto")));
        // The password is in neither the settings file nor the output.
        QFile settings(env_->path(QStringLiteral("config/Norvalia/registro.json")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("s3creto"));
    }

    void listAndSearchOnAnEmptyCatalogue()
    {
        const Run list =
            ctlOk({QStringLiteral("list"), QStringLiteral("--folder"), QStringLiteral("1"),
                   QStringLiteral("--desde"), QStringLiteral("01/01/2020")});
        QCOMPARE(list.code, 0);
        QCOMPARE(list.out, QString());
        QCOMPARE(ctl({QStringLiteral("list"), QStringLiteral("--folder"), QStringLiteral("1"),
                      QStringLiteral("--desde"), QStringLiteral("2020-01-01")})
                     .code,
                 1);
        QCOMPARE(ctlOk({QStringLiteral("search"), QStringLiteral("--numero"), QStringLiteral("x'")})
                     .code,
                 0);
    }

    void desktopProgramOpensTheEmbeddedDefault()
    {
        QProcess program;
        program.start(QStringLiteral(TRAMIDOC_EXE), {});
        QVERIFY(program.waitForStarted());
        // The window is up once the start-up wrote the program's version into the settings.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile(env_->path(QStringLiteral("config/Norvalia/registro.json"))).size() > 0 &&
                program.state() == QProcess::Running,
            20000);
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        // Any message box of a failed start would have been written here too.
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QString());
    }
};

QTEST_GUILESS_MAIN(TestCtlCatalogue)
#include "test_ctl_catalogue.moc"
