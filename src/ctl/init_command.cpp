#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "session/embedded_default.h"

#include <QTextStream>

#include <initializer_list>

namespace tramidoc::ctl {

namespace {

struct Rule {
    SettingKey key;
    QString value;
    QString line;
};

void setWhereEmpty(std::initializer_list<Rule> rules, EmbeddedDefaultReport& report)
{
    for (const Rule& rule : rules) {
        if (rule.key.read().isEmpty()) {
            rule.key.write(rule.value);
            report.lines.append(rule.line);
        }
    }
}

// Customs takes black-and-white pages at 200 dpi, and the save refuses any other: a new
// installation turns what it imports into them. A rule already set is the person's choice.
// The clean-up rules come on only where no import rule was ever set: an installation from
// before them has its colour rule and keeps importing as it did.
void setImportRules(EmbeddedDefaultReport& report)
{
    const bool newInstallation = setting_keys::kImportColour.read().isEmpty() &&
                                 setting_keys::kImportResolution.read().isEmpty();
    setWhereEmpty({{setting_keys::kImportColour, QStringLiteral("2"),
                    QStringLiteral("Importación: páginas en blanco y negro")},
                   {setting_keys::kImportResolution, QStringLiteral("1"),
                    QStringLiteral("Importación: páginas a 200 dpi")}},
                  report);
    if (newInstallation) {
        setWhereEmpty({{setting_keys::kImportDeskew, QStringLiteral("1"),
                        QStringLiteral("Importación: enderezar páginas")},
                       {setting_keys::kImportBlankPages, QStringLiteral("1"),
                        QStringLiteral("Importación: quitar páginas en blanco")},
                       {setting_keys::kImportCleanup, QStringLiteral("1"),
                        QStringLiteral("Importación: limpiar bordes y manchas")}},
                      report);
    }
}

int run(const QStringList& arguments)
{
    const Arguments args(arguments);
    args.allowOnly(
        {QStringLiteral("directorio"), QStringLiteral("alias"), QStringLiteral("imagenes")});
    const QString folder = args.value(QStringLiteral("directorio"), defaultWorkingFolder());
    const auto alias = args.value(QStringLiteral("alias"));
    if (!alias && args.value(QStringLiteral("imagenes"))) {
        throw Error(QStringLiteral("--imagenes va con --alias"));
    }
    EmbeddedDefaultReport report =
        alias ? setUpSharedCatalogue(*alias, args.value(QStringLiteral("imagenes"),
                                                        folder + QStringLiteral("/imagenes")))
              : setUpEmbeddedDefault(folder);
    setImportRules(report);
    QTextStream out(stdout);
    for (const QString& line : report.lines) {
        out << line << '\n';
    }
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
        "enderezadas, sin páginas en blanco y sin bordes ni manchas"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
