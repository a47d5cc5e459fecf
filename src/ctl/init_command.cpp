/*
 * Implements the init command: it sets up either a local catalogue in a working folder or a shared
 * one behind a data source alias, then completes the import rules and prints the report. The same
 * report object passes through both steps before it is printed. A last check warns on standard
 * error about missing reading data.
 */
#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "reading/reading_data.h"
#include "session/embedded_default.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

int run(const QStringList& arguments)
{
    const Arguments args(arguments);
    args.allowOnly(
        {QStringLiteral("directorio"), QStringLiteral("alias"), QStringLiteral("imagenes")});
    const QString folder = args.value(QStringLiteral("directorio"), defaultWorkingFolder());
    const auto alias = args.value(QStringLiteral("alias"));
    // The images folder is read only on the alias path, so without --alias it would be silently
    // ignored.
    if (!alias && args.value(QStringLiteral("imagenes"))) {
        throw Error(QStringLiteral("--imagenes va con --alias"));
    }
    // With --alias the working folder serves only to derive the default images folder:
    // --directorio /d gives /d/imagenes unless --imagenes is given.
    EmbeddedDefaultReport report =
        alias ? setUpSharedCatalogue(*alias, args.value(QStringLiteral("imagenes"),
                                                        folder + QStringLiteral("/imagenes")))
              : setUpEmbeddedDefault(folder);
    setNewImportRules(report);
    QTextStream out(stdout);
    for (const QString& line : report.lines) {
        out << line << '\n';
    }
    // Without its data the reading fails on every document with only a log line: said here,
    // where the installation is set up.
    const ConfigurationSettings settings = ConfigurationSettings::read();
    if (settings.noLeer == 0) {
        if (const QString missing = missingReadingDataText(settings.idiomasLectura);
            !missing.isEmpty()) {
            // The report is flushed first so that it comes before the warning when both streams
            // share a terminal.
            out.flush();
            QTextStream(stderr) << "aviso: " << missing << '\n';
        }
    }
    // Missing reading data is only a warning and leaves the exit code at 0.
    return 0;
}

const CommandRegistrar registrar{{
    QStringLiteral("init"),
    QStringLiteral("init [--directorio DIR] | init --alias NOMBRE [--imagenes DIR]"),
    QStringLiteral(
        "crea el catálogo y la base de Aduana SQLite en la carpeta de trabajo y los "
        "registra como las fuentes de datos DBSCAN y ADUANA; no cambia lo que ya "
        "existe; con --alias, crea el catálogo en esa fuente de datos (un servidor "
        "compartido) con sus imágenes en la carpeta DIR; las reglas de importación "
        "que falten quedan en blanco y negro a 200 dpi y, en una instalación nueva, con páginas "
        "enderezadas, sin páginas en blanco y sin bordes ni manchas; avisa cuando faltan los "
        "datos de lectura de los idiomas configurados"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
