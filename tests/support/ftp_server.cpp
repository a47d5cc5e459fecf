/*
 * Runs a Python FTP server as a child process for tests that need a real peer. The constructor
 * passes the folder and accounts as arguments, then waits for the script to print its port, the
 * one thing that travels back; a port above zero means the server is up. Stopping kills the
 * process.
 */
#include "support/ftp_server.h"

namespace tramidoc::test {

namespace {

// Debian's interpreter: the one on PATH may lack Debian's modules.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Reads its six arguments in the order the constructor passes them. Port 0 lets the system choose
// a free one, and the print is flushed because output to a pipe is otherwise buffered. The
// Dropping handler serves all accounts, so it compares the user name before closing the control
// connection after a first read of an upload. For the stalling account, RETR answers 150 and sends
// no data. A thread checks the parent process id every half second and exits once it changes.
const char* const kScript = R"(
import logging, os, sys, threading, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
# Ends with the test that started it, even one that aborts.
parent = os.getppid()
def follow_parent():
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)
threading.Thread(target=follow_parent, daemon=True).start()
root, user, password, store_only, dropping, stalling = sys.argv[1:7]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmw")
authorizer.add_user(store_only, password, root, perm="elrw")
authorizer.add_user(dropping, password, root, perm="elradfmw")
authorizer.add_user(stalling, password, root, perm="elradfmw")
authorizer.add_anonymous(root, perm="elradfmw")
class Dropping(DTPHandler):
    def handle_read_event(self):
        DTPHandler.handle_read(self)
        if self.receive and self.cmd_channel.username == dropping:
            self.cmd_channel.close()
class Handler(FTPHandler):
    dtp_handler = Dropping
    def ftp_RETR(self, file):
        if self.username == stalling:
            self.respond("150 File status okay. About to open data connection.")
            return
        return FTPHandler.ftp_RETR(self, file)
handler = Handler
handler.authorizer = authorizer
handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

} // namespace

FtpServer::FtpServer(const QString& root, const QString& user, const QString& password)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(kPython,
                   {QStringLiteral("-c"), QString::fromUtf8(kScript), root, user, password,
                    QString::fromLatin1(kStoreOnlyUser), QString::fromLatin1(kDroppingUser),
                    QString::fromLatin1(kStallingUser)});
    if (!process_.waitForStarted()) {
        error_ = process_.errorString();
        return;
    }
    // A server that never says its port must not hang the test for ever.
    for (int attempt = 0;
         attempt < 120 && !process_.canReadLine() && process_.state() == QProcess::Running;
         ++attempt) {
        // Returns as soon as output arrives, so the 120 rounds of one second are an upper limit of
        // about two minutes. The loop also ends if the script dies.
        process_.waitForReadyRead(1000);
    }
    // Without a line to read, toInt() gives 0 and started() answers false.
    port_ = process_.readLine().trimmed().toInt();
    if (port_ <= 0) {
        error_ = QString::fromUtf8(process_.readAllStandardError());
    }
}

FtpServer::~FtpServer()
{
    stop();
}

void FtpServer::stop()
{
    // Lets the destructor call this again after a test has already stopped the server.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

} // namespace tramidoc::test
