/*
 * Carries a termination signal out of its handler into Qt's event loop over a socket pair.
 * onSignal writes a byte to one end, and the socket notifier on the other end stops the loop that
 * is running. Two flags record whether the main loop has begun and whether a signal has been acted
 * on.
 */
#include "app/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace tramidoc::app {

namespace {

int signalPipe[2] = {-1, -1};
bool terminating = false;
bool inMainLoop = false;

extern "C" void onSignal(int /*signal*/)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void catchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
}

void quitOnTerminationSignals()
{
    // Still -1 when no socket pair was made; no handler is installed then either.
    if (signalPipe[1] < 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        // One signal is enough: bytes from later ones stay unread.
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        terminating = true;
        if (inMainLoop) {
            QCoreApplication::quit();
        } else {
            QCoreApplication::exit(0);
        }
    });
}

int execUntilTerminated()
{
    if (terminating) {
        return 0;
    }
    inMainLoop = true;
    return QCoreApplication::exec();
}

} // namespace tramidoc::app
