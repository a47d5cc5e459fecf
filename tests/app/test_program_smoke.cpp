#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"
#include "support/program_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

// Returns the same object it was given, so it can run inside a member initialiser.
tramidoc::test::IsolatedEnvironment& withoutSessionBus(tramidoc::test::IsolatedEnvironment& env)
{
    env.setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // A D-Bus client without an address may look for a socket called bus under XDG_RUNTIME_DIR, so
    // this points into the private directory.
    env.setVariable("XDG_RUNTIME_DIR", QFile::encodeName(env.path(QStringLiteral("tmp"))));
    return env;
}

// The children inherit a private ODBC set-up and no session bus (so no real keyring).
struct PrivateUser {
    // Members are built in this order: env must exist, with its variables changed, before sources
    // is made from it, and it is destroyed after sources.
    tramidoc::test::IsolatedEnvironment env;
    tramidoc::test::OdbcDataSources sources{withoutSessionBus(env)};
};

// Whether the process has its SIGTERM handler in place, read from /proc: no timing guess.
bool catchesTerm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            // The seven characters of the label are cut off and the rest is read as hexadecimal.
            // Signal n has bit n - 1, so SIGTERM, 15 on Linux, is bit 14: a mask ending in 4000
            // gives true, one ending in 0000 gives false.
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mask & (1ULL << (SIGTERM - 1))) != 0;
        }
    }
    return false;
}

// Ends the program as a session's end does; it must end in order.
void endsOnTerm(QProcess& program)
{
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // Without a handler SIGTERM would kill the process and give CrashExit, so NormalExit with code
    // 0 shows that the program left by itself. A failed check returns only from this helper, so
    // statements after the call in a test would still run.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

bool fileHas(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

// Standard error without the log's lines (what the engine said, beside the message).
QString withoutLog(const QString& err)
{
    QStringList kept;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("tramidoc.motor: "))) {
            kept << line;
        }
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace

class TestProgramSmoke : public QObject {
    Q_OBJECT

private slots:
    void desktopProgramStartsAndQuits()
    {
        PrivateUser user;
        // The embedded default, as a new user gets it.
        const auto init =
            tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("init")});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TRAMIDOC_EXE), {});
        QVERIFY(program.waitForStarted());
        // Before its handler is in place the program would simply be killed by SIGTERM, so this
        // polls for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(catchesTerm(program.processId()), 20000);
        // Let the event loop come up and the window show before asking it to close.
        QTest::qWait(500);
        QCOMPARE(program.state(), QProcess::Running);
        endsOnTerm(program);
    }

    // A new account, the program started from a terminal or any launcher without
    // `tramidocctl init`: it sets up the embedded default itself, as init does, and opens on it.
    void desktopProgramSetsItselfUp()
    {
        PrivateUser user;
        QProcess program;
        program.start(QStringLiteral(TRAMIDOC_EXE), {});
        QVERIFY(program.waitForStarted());
        // The customs data source is the last thing the set-up registers.
        QTRY_VERIFY_WITH_TIMEOUT(fileHas(user.sources.userFile(), "[ADUANA]"), 20000);
        const auto connect = tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE),
                                                        {QStringLiteral("connect")});
        QCOMPARE(connect.out,
                 QStringLiteral("BaseImagenes\tDBSCAN\tSQLITE\nBaseAduana\tADUANA\tSQLITE\n"));
        // The import rules are written after the data sources: asked until they are there.
        QString config;
        QTRY_VERIFY2_WITH_TIMEOUT(
            (config = tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE),
                                                 {QStringLiteral("config")})
                          .out)
                .contains(QStringLiteral("IMPORTACION/LIMPIAR\t1\n")),
            qPrintable(config), 20000);
        endsOnTerm(program);
        // A box of a failed start would have been written here too.
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(!err.contains(QStringLiteral("tramidoc: ")), qPrintable(err));
    }

    // A catalogue data source that is there but cannot be opened, or one chosen by name that
    // does not exist, is the person's: nothing is set up, the reason is shown and the start
    // ends as a failure.
    void desktopProgramFailsOnItsDataSource_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("reason");
        QTest::newRow("registered, unreachable")
            << true << QStringList{} << QStringLiteral("DBSCAN")
            << QStringLiteral("No se pudo abrir el archivo de la base de datos; compruebe que "
                              "exista y que tenga permiso para usarlo");
        QTest::newRow("chosen, missing")
            << false << QStringList{QStringLiteral("/ALIAS=otro")} << QStringLiteral("OTRO")
            << QStringLiteral("La fuente de datos no está registrada; regístrela (tramidocctl "
                              "init) o compruebe su nombre");
    }

    void desktopProgramFailsOnItsDataSource()
    {
        QFETCH(bool, unreachable);
        QFETCH(QStringList, arguments);
        QFETCH(QString, alias);
        QFETCH(QString, reason);
        PrivateUser user;
        if (unreachable) {
            user.sources.addSqlite(alias, user.env.path(QStringLiteral("no/such/folder/x.db")));
        }
        QProcess program;
        program.start(QStringLiteral(TRAMIDOC_EXE), arguments);
        QVERIFY(program.waitForStarted());
        const QString message =
            QStringLiteral("tramidoc: No se pudo conectar a base de datos de Imagenes\n"
                           "ODBC: %1\n%2\n")
                .arg(alias, reason);
        QByteArray shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shown += program.readAllStandardError()).contains(message.toUtf8()), 20000);
        // A session's end closes the box as the person would.
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(!QFile::exists(user.env.path(QStringLiteral("work/tramidoc.db"))));
        QVERIFY(!fileHas(user.sources.userFile(), "[ADUANA]"));
    }

    // Installed under /usr, as the package is, from a build configured for /usr/local: the
    // desktop entry names the installed launcher, and the launcher starts the programs beside it.
    void installedLauncherStartsTheInstalledPrograms()
    {
        PrivateUser user;
        const QString root = user.env.path(QStringLiteral("root"));
        QProcess install;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), root);
        install.setProcessEnvironment(environment);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TRAMIDOC_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(TRAMIDOC_BUILD_DIR),
                       QStringLiteral("--prefix"), QStringLiteral("/usr")});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());

        QFile entry(root + QStringLiteral("/usr/share/applications/tramidoc.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QStringList exec;
        for (const QByteArray& line : entry.readAll().split('\n')) {
            if (line.startsWith("Exec=")) {
                exec << QString::fromUtf8(line.mid(5));
            }
        }
        QCOMPARE(exec, QStringList{QStringLiteral("/usr/libexec/tramidoc/tramidoc-start")});

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(root + exec.front(), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(catchesTerm(program.processId()), 20000);
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(program.processId())).symLinkTarget(),
                 root + QStringLiteral("/usr/bin/tramidoc"));
        // The companion beside it set up the embedded default first.
        QVERIFY(!QDir(user.env.path(QStringLiteral("work")))
                     .entryList(QDir::Files | QDir::NoDotAndDotDot)
                     .isEmpty());
        endsOnTerm(program);
    }

    void companionOpensTheConnections_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        const QStringList both{QStringLiteral("DBSCAN"), QStringLiteral("ADUANA")};
        QTest::newRow("default aliases")
            << both << QStringList{} << 0
            << QStringLiteral("BaseImagenes\tDBSCAN\tSQLITE\nBaseAduana\tADUANA\tSQLITE\n")
            << QString();
        QTest::newRow("switches")
            << QStringList{QStringLiteral("SCAN2"), QStringLiteral("ADU2")}
            << QStringList{QStringLiteral("/alias=scan2"), QStringLiteral("--aduana=Adu2")} << 0
            << QStringLiteral("BaseImagenes\tSCAN2\tSQLITE\nBaseAduana\tADU2\tSQLITE\n")
            << QString();
        QTest::newRow("customs falls back to DNA")
            << QStringList{QStringLiteral("DBSCAN"), QStringLiteral("DNA")} << QStringList{} << 0
            << QStringLiteral("BaseImagenes\tDBSCAN\tSQLITE\nBaseAduana\tDNA\tSQLITE\n")
            << QString();
        QTest::newRow("no catalogue")
            << QStringList{QStringLiteral("ADUANA")} << QStringList{} << 1 << QString()
            << QStringLiteral("error: No se pudo conectar a base de datos de Imagenes\n"
                              "ODBC: DBSCAN\nLa fuente de datos no está registrada; regístrela "
                              "(tramidocctl init) o compruebe su nombre\n");
        QTest::newRow("alias without value")
            << both << QStringList{QStringLiteral("/ALIAS")} << 1 << QString()
            << QStringLiteral("error: No se pudo conectar a base de datos de Imagenes\n"
                              "ODBC: \nNo se indicó la fuente de datos\n");
        QTest::newRow("no customs")
            << QStringList{QStringLiteral("DBSCAN")} << QStringList{} << 1 << QString()
            << QStringLiteral("error: No se pudo conectar a base de datos de Aduana\n"
                              "No se encuentra %1/dna.mdb\nODBC: ADUANA\nLa fuente de datos no "
                              "está registrada; regístrela (tramidocctl init) o compruebe su "
                              "nombre\n");
    }

    void companionOpensTheConnections()
    {
        QFETCH(QStringList, sources);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, message);
        PrivateUser user;
        for (const QString& name : sources) {
            user.sources.addSqlite(name, user.env.path(name.toLower() + QStringLiteral(".db")));
        }
        QProcess ctl;
        ctl.start(QStringLiteral(TRAMIDOCCTL_EXE),
                  QStringList{QStringLiteral("connect")} + arguments);
        QVERIFY(ctl.waitForFinished(30000));
        const QString err = withoutLog(QString::fromUtf8(ctl.readAllStandardError()));
        QCOMPARE(QString::fromUtf8(ctl.readAllStandardOutput()), output);
        QCOMPARE(ctl.exitCode(), exitCode);
        if (!message.isEmpty()) {
            QCOMPARE(err, message.arg(user.env.path(QStringLiteral("work"))));
        }
    }

    // Databases that open but cannot carry the program: the reason is shown and both programs end
    // in order, never by an uncaught exception.
    void startUpOnUnusableDatabases_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("catalogue without its tables")
            << QStringLiteral("DBSCAN") << QByteArray()
            << QStringLiteral("No se pudo abrir la base de datos de Imagenes\nODBC: DBSCAN\n");
        // The line is 30 bytes long, so 64 copies make 1920 bytes, well beyond the 100-byte header
        // by which SQLite knows its files.
        QTest::newRow("broken reference database")
            << QStringLiteral("ADUANA")
            << QByteArray("Esto no es una base de datos.\n").repeated(64)
            << QStringLiteral("No se pudo abrir la base de datos de Aduana\nODBC: ADUANA\n");
    }

    void startUpOnUnusableDatabases()
    {
        QFETCH(QString, alias);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        PrivateUser user;
        const auto init =
            tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("init")});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        // The data source now names an empty database, or a file that is none.
        const QString file = user.env.path(QStringLiteral("otra.db"));
        if (!content.isEmpty()) {
            user.env.writeFile(QStringLiteral("otra.db"), content);
        }
        user.sources.removeUser(alias);
        user.sources.addSqlite(alias, file);

        // A list, which shows the customs database's countries beside the catalogue's rows.
        QProcess ctl;
        ctl.start(QStringLiteral(TRAMIDOCCTL_EXE),
                  {QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1")});
        QVERIFY(ctl.waitForFinished(30000));
        QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
        const QString ctlErr = withoutLog(QString::fromUtf8(ctl.readAllStandardError()));
        QCOMPARE(ctl.exitCode(), 1);
        QVERIFY2(ctlErr.startsWith(QStringLiteral("error: ") + message), qPrintable(ctlErr));
        if (alias == QLatin1String("ADUANA")) {
            // The folder tree is the catalogue's alone: it never opens the customs database.
            QProcess folders;
            folders.start(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("folders")});
            QVERIFY(folders.waitForFinished(30000));
            QCOMPARE(folders.exitCode(), 0);
            QVERIFY(folders.readAllStandardOutput().contains("(sistema)"));
        }

        // The desktop program shows the same text in its error box (and on standard error), then
        // would open its window with what it has; a session's end closes the box and the program.
        QProcess program;
        program.start(QStringLiteral(TRAMIDOC_EXE), {});
        QVERIFY(program.waitForStarted());
        QByteArray shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown += program.readAllStandardError())
                                     .contains((QStringLiteral("tramidoc: ") + message).toUtf8()),
                                 20000);
        endsOnTerm(program);
    }

    void companionAnswersVersionAndHelp()
    {
        QProcess ctl;
        ctl.start(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("--version")});
        QVERIFY(ctl.waitForFinished(20000));
        QCOMPARE(ctl.exitCode(), 0);
        QVERIFY(ctl.readAllStandardOutput().startsWith("tramidocctl "));

        ctl.start(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("--help")});
        QVERIFY(ctl.waitForFinished(20000));
        QCOMPARE(ctl.exitCode(), 0);
        QVERIFY(ctl.readAllStandardOutput().contains("Uso: tramidocctl"));

        // An unknown command gives 2, unlike the 1 of a failed connection.
        ctl.start(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("no-such-command")});
        QVERIFY(ctl.waitForFinished(20000));
        QCOMPARE(ctl.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestProgramSmoke)
#include "test_program_smoke.moc"
