/*
 * Opens the image and customs databases from the start switches and prints a tab-separated line
 * for each to standard output. When the result is not connected, it ends with exit code 1 and
 * prints no lines.
 */
#include "ctl/command_registry.h"
#include "data/startup_connections.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

void describe(QTextStream& out, const QString& role, const DBConn& db)
{
    out << role << '\t' << db.Alias() << '\t' << db.TipoMotor();
    // The path column is dropped together with its tab, so a line has three or four columns.
    if (!db.Path().isEmpty()) {
        out << '\t' << db.Path();
    }
    out << '\n';
}

int run(const QStringList& arguments)
{
    const StartupConnections result = connectDatabases(readStartSwitches(arguments));
    // Both connections are dereferenced below, so this test has to come first.
    if (!result.connected()) {
        return 1;
    }
    QTextStream out(stdout);
    describe(out, QStringLiteral("BaseImagenes"), *result.BaseImagenes);
    describe(out, QStringLiteral("BaseAduana"), *result.BaseAduana);
    return 0;
}

const CommandRegistrar registrar{{
    QStringLiteral("connect"),
    QStringLiteral("connect [/ALIAS=X] [/ADUANA=Y]"),
    QStringLiteral("abre el catálogo y la base de Aduana como el programa de escritorio y "
                   "muestra, por conexión, su nombre, alias, producto y archivo (separados por "
                   "tabuladores)"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
