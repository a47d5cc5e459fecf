#pragma once

#include "support/isolated_environment.h"
#include "support/program_run.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include <memory>

// The suite's own build of the command line; its CMake target defines it.
#ifndef TRAMIDOCCTL_EXE
#error "TRAMIDOCCTL_EXE must name the command line's executable"
#endif

namespace tramidoc::test {

// Runs the command line to its end.
inline ProgramRun ctl(const QStringList& arguments)
{
    return runProgram(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
}

// Runs the command line, warning with its arguments and error output when it fails, so a failed
// comparison further on shows why.
inline ProgramRun ctlOk(const QStringList& arguments)
{
    ProgramRun run = ctl(arguments);
    if (run.code != 0) {
        qWarning().noquote() << arguments.join(QLatin1Char(' ')) << "->" << run.code << run.err;
    }
    return run;
}

// A private home for the command line: a user's own ODBC list, and no session bus (so no real
// keyring).
inline std::unique_ptr<IsolatedEnvironment> ctlEnvironment()
{
    auto env = std::make_unique<IsolatedEnvironment>();
    env->setVariable("ODBCINI", QFile::encodeName(env->path(QStringLiteral("odbc.ini"))));
    env->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    return env;
}

} // namespace tramidoc::test
