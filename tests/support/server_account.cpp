/*
 * Lets a test run a server under an account other than root, with a folder that account owns and a
 * TCP port to listen on. The effective user id picks the path in both start and handOver: 0 goes
 * through runuser and chown, anything else runs the program directly and leaves ownership alone.
 */
#include "support/server_account.h"

#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace tramidoc::test::server_account {

QString name()
{
    return QStringLiteral("nobody");
}

void start(QProcess& process, const QString& program, const QStringList& arguments)
{
    // A test that dies leaves no server behind: the child gets SIGTERM (runuser passes it on).
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    if (::geteuid() == 0) {
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), name(), QStringLiteral("--"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
}

bool handOver(const QString& path)
{
    if (::geteuid() != 0) {
        return true;
    }
    // An unknown account gives null and so false, like a failed chown. Only the path itself
    // changes owner, not what it already holds.
    const passwd* account = ::getpwnam(name().toLatin1().constData());
    return account != nullptr &&
           ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    // The zeroed address asks for port 0, so the kernel picks one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    // Still 0 when bind or getsockname failed.
    return port;
}

} // namespace tramidoc::test::server_account
