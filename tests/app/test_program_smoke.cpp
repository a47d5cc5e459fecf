#include "support/isolated_environment.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

// Whether the process has its SIGTERM handler in place, read from /proc: no timing guess.
bool catchesTerm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mask & (1ULL << (SIGTERM - 1))) != 0;
        }
    }
    return false;
}

} // namespace

class TestProgramSmoke : public QObject {
    Q_OBJECT

private slots:
    void desktopProgramStartsAndQuits()
    {
        tramidoc::test::IsolatedEnvironment env;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TRAMIDOC_EXE), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(catchesTerm(program.processId()), 20000);
        // Let the event loop come up and the window show before asking it to close.
        QTest::qWait(500);
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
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
        QVERIFY(ctl.readAllStandardOutput().contains("Usage: tramidocctl"));

        ctl.start(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("no-such-command")});
        QVERIFY(ctl.waitForFinished(20000));
        QCOMPARE(ctl.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestProgramSmoke)
#include "test_program_smoke.moc"
