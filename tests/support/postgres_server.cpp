/*
 * Sets up and drives a real PostgreSQL server for tests through child processes. start() finds the
 * installed programs, makes a temporary folder, runs initdb to its end through run(), then calls
 * launch(), which starts the server and polls it until it accepts connections. The folder, port
 * and program path chosen there outlive stop(), and resume() relies on them to launch the same
 * data again. start() and resume() report failure by returning false with a text in error_.
 */
#include "support/postgres_server.h"

#include "support/server_account.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>

namespace tramidoc::test {

namespace {

constexpr int kReadyAttempts = 600; // tenths of a second

QString newestBinDir()
{
    const QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers so that 16 comes before 9, which a text order would reverse; a name that
    // is no integer, such as 9.6, converts to 0 and goes last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = base.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb"))) {
            return bin;
        }
    }
    return {};
}

} // namespace

PostgresServer::PostgresServer(QString password) : password_(std::move(password))
{
}

PostgresServer::~PostgresServer()
{
    stop();
}

bool PostgresServer::run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_->path());
    server_account::start(process, program, arguments);
    // A program that cannot start, a timeout, a crash and a nonzero exit all end here; the merged
    // channels bring its error output into the text too.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error_ = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool PostgresServer::start()
{
    binDir_ = newestBinDir();
    if (binDir_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server installed under /usr/lib/postgresql");
        return false;
    }
    // Under /tmp rather than TMPDIR: the unprivileged account must reach the folder.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tramidoc-pg-XXXXXX"));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("cannot create the server folder");
        return false;
    }
    const QString root = dir_->path();
    {
        // The inner scope closes the file, so the password is flushed before initdb reads it.
        QFile pw(root + QStringLiteral("/pw"));
        if (!pw.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write the password file");
            return false;
        }
        pw.write(password_.toUtf8() + '\n');
    }
    if (!server_account::handOver(root) ||
        !server_account::handOver(root + QStringLiteral("/pw"))) {
        error_ = QStringLiteral("cannot hand the server folder to the server account");
        return false;
    }
    const QString data = root + QStringLiteral("/data");
    if (!run(binDir_ + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), user(),
              QStringLiteral("--pwfile=") + root + QStringLiteral("/pw"),
              QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--encoding=UTF8"),
              QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
             120000)) {
        return false;
    }
    QFile::remove(root + QStringLiteral("/pw"));
    // The port is free when asked; another process may take it before the server binds, so
    // a server that does not come up is tried again on a new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt reuses the initialized data folder and changes only the port.
        port_ = server_account::freeLoopbackPort();
        if (launch()) {
            return true;
        }
        // launch() can fail with the process still running, which would hold the data folder
        // against the next attempt.
        stop();
    }
    error_ = QStringLiteral("the PostgreSQL server did not come up; see ") + root +
             QStringLiteral("/server.log");
    return false;
}

// Needs an earlier successful start(), because dir_, binDir_ and port_ are used as they stand.
bool PostgresServer::resume()
{
    if (launch()) {
        return true;
    }
    stop();
    error_ = QStringLiteral("the PostgreSQL server did not come up again; see ") + dir_->path() +
             QStringLiteral("/server.log");
    return false;
}

bool PostgresServer::launch()
{
    const QString root = dir_->path();
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of failed attempts and of the run before a resume.
    server_->setStandardOutputFile(root + QStringLiteral("/server.log"), QIODevice::Append);
    // The Unix socket goes into the temporary folder and TCP listens on loopback only; syncing is
    // off because the data need not survive a system crash.
    server_account::start(*server_, binDir_ + QStringLiteral("/postgres"),
                          {QStringLiteral("-D"), root + QStringLiteral("/data"),
                           QStringLiteral("-p"), QString::number(port_), QStringLiteral("-k"), root,
                           QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                           QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
                           QStringLiteral("full_page_writes=off")});
    return server_->waitForStarted(30000) && waitUntilReady();
}

bool PostgresServer::waitUntilReady()
{
    // Gives up as soon as the server process ends, for example when its port was taken. Otherwise
    // 600 rounds with a 100 ms pause wait at least a minute, plus the time the pings take.
    for (int i = 0; i < kReadyAttempts && server_->state() == QProcess::Running; ++i) {
        QProcess ping;
        ping.start(binDir_ + QStringLiteral("/pg_isready"),
                   {QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                    QStringLiteral("-p"), QString::number(port_)});
        if (ping.waitForFinished(10000) && ping.exitStatus() == QProcess::NormalExit &&
            ping.exitCode() == 0) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void PostgresServer::stop()
{
    if (!server_) {
        return;
    }
    if (server_->state() == QProcess::Running) {
        // Fast shutdown, sent to the postmaster itself (runuser stands between when root).
        QFile pidFile(dir_->path() + QStringLiteral("/data/postmaster.pid"));
        bool signalled = false;
        if (pidFile.open(QIODevice::ReadOnly)) {
            // The first line of postmaster.pid is the server's process id. Text that is no number
            // converts to 0, and the test for a positive id matters because kill() with 0 would
            // signal the test's own process group.
            const pid_t pid = static_cast<pid_t>(pidFile.readLine().trimmed().toInt());
            signalled = pid > 0 && ::kill(pid, SIGINT) == 0;
        }
        if (!signalled) {
            server_->terminate();
        }
        if (!server_->waitForFinished(60000)) {
            server_->kill();
            server_->waitForFinished(10000);
        }
    }
    server_.reset();
}

OdbcDataSources::Attributes PostgresServer::dataSourceAttributes() const
{
    return {{QStringLiteral("Servername"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("Port"), QString::number(port_)},
            {QStringLiteral("Database"), QStringLiteral("postgres")}};
}

} // namespace tramidoc::test
