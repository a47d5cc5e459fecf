#include "support/postgres_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tramidoc::test {

namespace {

// The account the server runs under when the test is root: the server refuses root.
const char* const kServerAccount = "nobody";

QString newestBinDir()
{
    const QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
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

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool chownToAccount(const QString& path)
{
    const passwd* account = ::getpwnam(kServerAccount);
    return account != nullptr &&
           ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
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
    if (::geteuid() == 0) {
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QString::fromLatin1(kServerAccount),
                                  QStringLiteral("--"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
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
        QFile pw(root + QStringLiteral("/pw"));
        if (!pw.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write the password file");
            return false;
        }
        pw.write(password_.toUtf8() + '\n');
    }
    if (::geteuid() == 0 &&
        (!chownToAccount(root) || !chownToAccount(root + QStringLiteral("/pw")))) {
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
    // a failed start tries a new one.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = freeLoopbackPort();
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 "
                                               "-c fsync=off -c full_page_writes=off")
                                    .arg(port_)
                                    .arg(root);
        running_ = run(binDir_ + QStringLiteral("/pg_ctl"),
                       {QStringLiteral("-D"), data, QStringLiteral("-l"),
                        root + QStringLiteral("/server.log"), QStringLiteral("-o"), options,
                        QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                        QStringLiteral("start")},
                       90000);
    }
    return running_;
}

void PostgresServer::stop()
{
    if (!running_) {
        return;
    }
    run(binDir_ + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), dir_->path() + QStringLiteral("/data"), QStringLiteral("-m"),
         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
        60000);
    running_ = false;
}

OdbcDataSources::Attributes PostgresServer::dataSourceAttributes() const
{
    return {{QStringLiteral("Servername"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("Port"), QString::number(port_)},
            {QStringLiteral("Database"), QStringLiteral("postgres")}};
}

} // namespace tramidoc::test
