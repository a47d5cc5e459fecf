/*
 * Registers two commands that list reference tables, document types and countries, as
 * tab-separated lines on standard output. Both check their arguments before opening a catalogue
 * session, and both read through the references that session holds.
 */
#include "ctl/catalogue_access.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

int types(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    Arguments(arguments).allowOnly({});
    auto session = openCatalogueSession(switches);
    // The configured channel decides both which types are listed and which customs code each one
    // shows, so the same flag goes to both calls.
    const bool rade = session->catalogue().configuration.viaRade();
    __tipo_doc_scan& documentTypes = session->references().scanTypes;
    QTextStream out(stdout);
    for (const CodedName& type : documentTypes.codedNames(rade)) {
        // Codes are text in the table and printed as numbers: "07" comes out as 7, and text that
        // is no number as 0.
        const int code = type.codigo.toInt();
        out << code << '\t' << type.nombre << '\t'
            << documentTypes.doy_codigo_dna(code, rade).trimmed() << '\n';
    }
    return 0;
}

int countries(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    Arguments(arguments).allowOnly({});
    auto session = openCatalogueSession(switches);
    QTextStream out(stdout);
    // Lines keep the order in which cargo_combo returns the countries.
    for (const CodedName& country : session->references().countries.cargo_combo()) {
        out << country.codigo.toInt() << '\t' << country.nombre << '\n';
    }
    return 0;
}

const CommandRegistrar typesCommand{{
    QStringLiteral("types"),
    QStringLiteral("types"),
    QStringLiteral("lista los tipos de documento del canal configurado (RADE o WS) como el "
                   "editor: código, nombre, código DNA (separados por tabuladores)"),
    types,
}};

const CommandRegistrar countriesCommand{{
    QStringLiteral("countries"),
    QStringLiteral("countries"),
    QStringLiteral("lista los países por nombre: código, nombre (separados por tabuladores)"),
    countries,
}};

} // namespace

} // namespace tramidoc::ctl
