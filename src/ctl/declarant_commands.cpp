/*
 * Adds declarants to the customs data and lists them. Both actions work on the session's single
 * declarants object, which holds one record at a time: add clears, fills and saves it, and list
 * loads each code into it in turn. What can be checked from the text alone is checked before the
 * session is opened; the identity type needs the reference table and comes after.
 */
#include "common/error.h"
#include "common/formats.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

// Absent and blank options raise the same Error. The text comes back trimmed, so the limits in add
// count no outer blanks.
QString required(const Arguments& args, const QString& name)
{
    const auto value = args.value(name);
    if (!value || value->trimmed().isEmpty()) {
        throw Error(QStringLiteral("Falta --") + name);
    }
    return value->trimmed();
}

int add(const QStringList& rest, const QStringList& switches)
{
    const Arguments args(rest);
    args.allowOnly({QStringLiteral("nombre"), QStringLiteral("tipo-doc"), QStringLiteral("nro-doc"),
                    QStringLiteral("cert")});
    // Capitals are made before the length is checked because they can lengthen a name: "ß" becomes
    // "SS". The document number stays text, which keeps leading zeros.
    const QString name = required(args, QStringLiteral("nombre")).toUpper();
    const QString documentNumber = required(args, QStringLiteral("nro-doc"));
    const auto identityType = args.integer(QStringLiteral("tipo-doc"));
    if (!identityType) {
        throw Error(QStringLiteral("Falta --tipo-doc"));
    }
    // The limits of the declarant dialog.
    if (name.size() > 100) {
        throw Error(QStringLiteral("El nombre admite a lo sumo 100 caracteres"));
    }
    if (documentNumber.size() > 12) {
        throw Error(QStringLiteral("El número de documento admite a lo sumo 12 caracteres"));
    }
    auto session = openSession(switches);
    // Type 0 is refused outright, and a code for which the table gives a blank name counts as
    // unknown.
    if (*identityType == 0 ||
        session->references().identityTypes.doy_nombre(*identityType).trimmed().isEmpty()) {
        throw Error(QStringLiteral("Debe declarar Tipo de Documento del Declarante"));
    }
    __declarantes_imagen& declarant = session->customs().declarants;
    // Clears what the shared record held, so nothing of an earlier declarant is saved with the new
    // one. The code is read after salvo, once the record is stored.
    declarant.inicializo();
    declarant.nombre = name;
    declarant.tipo_doc = *identityType;
    declarant.nro_doc = documentNumber;
    declarant.certificado = args.value(QStringLiteral("cert"), QString());
    declarant.salvo();
    QTextStream(stdout) << declarant.id() << '\n';
    return 0;
}

int list(const QStringList& rest, const QStringList& switches)
{
    Arguments(rest).allowOnly({});
    auto session = openSession(switches);
    QTextStream out(stdout);
    __declarantes_imagen& declarant = session->customs().declarants;
    for (const int code : declarant.codes()) {
        // Each load replaces the record's fields, so the row is written before the next one. A
        // code that does not load is skipped without ending the list.
        if (declarant.cargo(code)) {
            out << code << '\t' << declarant.nombre << '\t'
                << session->references().identityTypes.doy_nombre(declarant.tipo_doc) << '\t'
                << declarant.nro_doc << '\t' << declarant.certificado << '\n';
        }
    }
    return 0;
}

int run(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    if (arguments.isEmpty()) {
        throw Error(QStringLiteral("uso: tramidocctl declarant add|list ..."));
    }
    const QString action = arguments.takeFirst();
    if (action == QLatin1String("add")) {
        return add(arguments, switches);
    }
    if (action == QLatin1String("list")) {
        return list(arguments, switches);
    }
    throw Error(QStringLiteral("declarant: acción desconocida ") + action);
}

// The constructor runs as the program or module loads and adds the command to commands(), whose
// vector is created on first use, so the order in which files are initialised does not matter.
const CommandRegistrar registrar{{
    QStringLiteral("declarant"),
    QStringLiteral("declarant add --nombre N --tipo-doc N --nro-doc N [--cert \"NOMBRE COMÚN\"] | "
                   "declarant list"),
    QStringLiteral("agrega un declarante (muestra su código) o los lista: código, nombre, tipo "
                   "de documento de identidad, número, certificado"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
