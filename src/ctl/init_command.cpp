#include "common/error.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "session/embedded_default.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

int run(const QStringList& arguments)
{
    const Arguments args(arguments);
    args.allowOnly({QStringLiteral("dir"), QStringLiteral("alias"), QStringLiteral("imagenes")});
    const QString folder = args.value(QStringLiteral("dir"), defaultWorkingFolder());
    const auto alias = args.value(QStringLiteral("alias"));
    if (!alias && args.value(QStringLiteral("imagenes"))) {
        throw Error(QStringLiteral("--imagenes va con --alias"));
    }
    const EmbeddedDefaultReport report =
        alias ? setUpSharedCatalogue(*alias, args.value(QStringLiteral("imagenes"),
                                                        folder + QStringLiteral("/imagenes")))
              : setUpEmbeddedDefault(folder);
    QTextStream out(stdout);
    for (const QString& line : report.lines) {
        out << line << '\n';
    }
    return 0;
}

const CommandRegistrar registrar{{
    QStringLiteral("init"),
    QStringLiteral("init [--dir DIR] | init --alias NAME [--imagenes DIR]"),
    QStringLiteral("creates the SQLite catalogue and customs database in the working folder and "
                   "registers them as the data sources DBSCAN and ADUANA; changes nothing when "
                   "they exist; with --alias, creates the catalogue in that data source (a "
                   "shared server) with its images in the folder DIR"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
