#pragma once

#include <QString>
#include <QStringList>

class QProcess;

namespace tramidoc::test {

// How the tests run database servers, which refuse root: as an unprivileged account when the
// test runs as root, as the test's own user otherwise.
namespace server_account {

// "nobody".
QString name();
// Starts `program` in `process` as that account; it ends when the test process ends.
void start(QProcess& process, const QString& program, const QStringList& arguments);
// Gives the folder to that account (nothing to do when not root).
bool handOver(const QString& path);
// A loopback port that was free when asked.
int freeLoopbackPort();

} // namespace server_account

} // namespace tramidoc::test
