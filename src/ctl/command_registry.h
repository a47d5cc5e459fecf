#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tramidoc::ctl {

// One subcommand of tramidocctl. `run` takes the arguments after the command's name and gives
// the exit code; errors travel as exceptions and are printed by main.
struct Command {
    QString name;
    QString usage;   // "import FILE --tipo N ..."
    QString summary; // one line for --help
    std::function<int(const QStringList&)> run;
};

std::vector<Command>& commands();

// The command a name stands for: the current name for one some command had before every order
// took an English verb, else `name` itself.
QString currentCommandName(const QString& name);

// Ends the command with `code` when the reason has been told already.
struct ExitRequest {
    int code = 1;
};

// Each command file declares one static registrar.
struct CommandRegistrar {
    explicit CommandRegistrar(Command command);
};

} // namespace tramidoc::ctl
