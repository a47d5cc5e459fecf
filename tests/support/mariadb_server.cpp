/*
 * Sets up, runs and shuts down one MariaDB server for a test. start() creates a folder under /tmp,
 * has the data files installed in it, launches the daemon and pings it over its socket, then feeds
 * it the SQL for the account and the database. The installation and the SQL go through run(),
 * which blocks until the program ends and leaves a failed one's output in error_. dir_ has to be
 * set before run() or clientArguments() is called, since both use its path.
 */
#include "support/mariadb_server.h"

#include "support/server_account.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace tramidoc::test {

namespace {

// 600 pauses of 100 ms make about 60 seconds, and the time each ping takes comes on top.
constexpr int kReadyAttempts = 600; // tenths of a second
const QString kServer = QStringLiteral("/usr/sbin/mariadbd");

// The test's own TMPDIR is out of the server account's reach.
void useServerTemp(QProcess& process, const QString& folder)
{
    // setProcessEnvironment() replaces the whole inherited environment, so the copy starts from
    // the current one to keep PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    process.setProcessEnvironment(environment);
}

// Makes an SQL string literal: backslashes and single quotes are doubled, since MariaDB by default
// reads a backslash as an escape. The password a'b\c becomes 'a''b\\c'.
QString sqlText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

MariaDbServer::MariaDbServer(QString password) : password_(std::move(password))
{
}

MariaDbServer::~MariaDbServer()
{
    stop();
}

bool MariaDbServer::run(const QString& program, const QStringList& arguments, int timeoutMs,
                        const QByteArray& input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_->path());
    useServerTemp(process, dir_->path());
    server_account::start(process, program, arguments);
    if (!input.isEmpty()) {
        process.write(input);
    }
    // The end of input tells a client reading SQL from its standard input to finish; without it
    // the wait below would run into the timeout.
    process.closeWriteChannel();
    // waitForFinished() is also false when the program could not be started. The exit status comes
    // before the exit code because the code means nothing after a crash.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error_ = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

QStringList MariaDbServer::clientArguments() const
{
    // MariaDB programs want --no-defaults as the first argument, so callers add theirs behind this
    // list. No password is given: the installation sets root up without one.
    return {QStringLiteral("--no-defaults"),
            QStringLiteral("--socket=") + dir_->path() + QStringLiteral("/sock"),
            QStringLiteral("-uroot")};
}

bool MariaDbServer::start()
{
    if (!QFile::exists(kServer)) {
        error_ = QStringLiteral("no MariaDB server installed");
        return false;
    }
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tramidoc-mariadb-XXXXXX"));
    if (!dir_->isValid() || !server_account::handOver(dir_->path())) {
        error_ = QStringLiteral("cannot prepare the server folder");
        return false;
    }
    const QString root = dir_->path();
    QStringList install{QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + root + QStringLiteral("/data"),
                        QStringLiteral("--auth-root-authentication-method=normal"),
                        QStringLiteral("--skip-test-db")};
    if (::geteuid() == 0) {
        install << QStringLiteral("--user=") + server_account::name();
    }
    if (!run(QStringLiteral("mariadb-install-db"), install, 120000)) {
        return false;
    }
    // The port is free when asked; another process may take it first, so a server that does
    // not come up is tried again on a new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        port_ = server_account::freeLoopbackPort();
        server_ = std::make_unique<QProcess>();
        server_->setProcessChannelMode(QProcess::MergedChannels);
        // This call truncates the file by default, so the log holds the output of the latest
        // attempt.
        server_->setStandardOutputFile(root + QStringLiteral("/server.log"));
        useServerTemp(*server_, root);
        server_account::start(*server_, kServer,
                              {QStringLiteral("--no-defaults"),
                               QStringLiteral("--datadir=") + root + QStringLiteral("/data"),
                               QStringLiteral("--socket=") + root + QStringLiteral("/sock"),
                               QStringLiteral("--port=%1").arg(port_),
                               QStringLiteral("--bind-address=127.0.0.1"),
                               QStringLiteral("--pid-file=") + root + QStringLiteral("/server.pid"),
                               QStringLiteral("--skip-log-bin"),
                               QStringLiteral("--innodb-flush-log-at-trx-commit=0")});
        if (!server_->waitForStarted(30000)) {
            continue;
        }
        bool ready = false;
        for (int i = 0; i < kReadyAttempts && server_->state() == QProcess::Running; ++i) {
            QProcess ping;
            server_account::start(ping, QStringLiteral("mariadb-admin"),
                                  clientArguments() << QStringLiteral("ping"));
            if (ping.waitForFinished(10000) && ping.exitCode() == 0) {
                ready = true;
                break;
            }
            QThread::msleep(100);
        }
        if (!ready) {
            stop();
            continue;
        }
        // arg() fills in both %1 markers, so the two accounts share one password; the '%' host is
        // left alone because no digit follows it.
        const QString setUp = QStringLiteral("CREATE USER 'sysdba'@'%' IDENTIFIED BY %1;\n"
                                             "CREATE USER 'sysdba'@'localhost' IDENTIFIED BY %1;\n"
                                             "GRANT ALL ON *.* TO 'sysdba'@'%';\n"
                                             "GRANT ALL ON *.* TO 'sysdba'@'localhost';\n"
                                             "CREATE DATABASE tramidoc CHARACTER SET utf8mb4;\n")
                                  .arg(sqlText(password_));
        // The client stops at the first SQL error and exits with a non-zero code, which makes
        // start() false without another attempt.
        return run(QStringLiteral("mariadb"), clientArguments(), 60000, setUp.toUtf8());
    }
    error_ = QStringLiteral("the MariaDB server did not come up; see ") + root +
             QStringLiteral("/server.log");
    return false;
}

void MariaDbServer::stop()
{
    if (!server_) {
        return;
    }
    if (server_->state() == QProcess::Running) {
        QProcess shutdown;
        server_account::start(shutdown, QStringLiteral("mariadb-admin"),
                              clientArguments() << QStringLiteral("shutdown"));
        shutdown.waitForFinished(60000);
        if (!server_->waitForFinished(60000)) {
            server_->kill();
            server_->waitForFinished(10000);
        }
    }
    server_.reset();
}

OdbcDataSources::Attributes MariaDbServer::dataSourceAttributes() const
{
    // The address is numeric because MariaDB clients take the name localhost to mean the Unix
    // socket. The port is 0 until start() has picked one.
    return {{QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("Port"), QString::number(port_)},
            {QStringLiteral("Database"), QStringLiteral("tramidoc")},
            {QStringLiteral("CHARSET"), QStringLiteral("utf8mb4")}};
}

} // namespace tramidoc::test
