#pragma once

#include <QString>
#include <QStringList>

namespace tramidoc::test {

// What a program run by a test did.
struct ProgramRun {
    int code = -1;        // -1 when it did not finish in time
    bool crashed = false; // ended by a signal
    QString out;
    QString err;
};

// Runs `program` to its end (two minutes at most) with the test's environment, `input` on its
// standard input, in `folder` (the current folder when empty).
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QByteArray& input = {}, const QString& folder = {});

} // namespace tramidoc::test
