/*
 * Runs a program to its end, feeding it all its input at once and collecting its exit state and
 * both output streams.
 */
#include "support/program_run.h"

#include <QProcess>

namespace tramidoc::test {

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                      const QString& folder)
{
    constexpr int kTimeoutMs = 120000;
    QProcess process;
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, arguments);
    process.write(input);
    // A program that reads its input to the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    ProgramRun run;
    if (process.waitForFinished(kTimeoutMs)) {
        run.code = process.exitCode();
        run.crashed = process.exitStatus() == QProcess::CrashExit;
    } else {
        // Code stays -1 here, and crashed stays false although the program is killed.
        process.kill();
        process.waitForFinished();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace tramidoc::test
