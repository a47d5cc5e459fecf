#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "session/embedded_default.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

int run(const QStringList& arguments)
{
    const Arguments args(arguments);
    args.allowOnly({QStringLiteral("dir")});
    const QString folder = args.value(QStringLiteral("dir"), defaultWorkingFolder());
    const EmbeddedDefaultReport report = setUpEmbeddedDefault(folder);
    QTextStream out(stdout);
    for (const QString& line : report.lines) {
        out << line << '\n';
    }
    return 0;
}

const CommandRegistrar registrar{{
    QStringLiteral("init"),
    QStringLiteral("init [--dir DIR]"),
    QStringLiteral("creates the SQLite catalogue and customs database in the working folder and "
                   "registers them as the data sources DBSCAN and ADUANA; changes nothing when "
                   "they exist"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
