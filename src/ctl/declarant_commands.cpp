#include "common/error.h"
#include "common/formats.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"
#include "data/query_reading.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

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
    const QString nombre = required(args, QStringLiteral("nombre")).toUpper();
    const QString nroDoc = required(args, QStringLiteral("nro-doc"));
    const auto tipoDoc = args.integer(QStringLiteral("tipo-doc"));
    if (!tipoDoc) {
        throw Error(QStringLiteral("Falta --tipo-doc"));
    }
    // The limits of the declarant dialog.
    if (nombre.size() > 100) {
        throw Error(QStringLiteral("El nombre admite a lo sumo 100 caracteres"));
    }
    if (nroDoc.size() > 12) {
        throw Error(QStringLiteral("El número de documento admite a lo sumo 12 caracteres"));
    }
    auto session = openSession(switches);
    if (*tipoDoc == 0 || session->ObjTipoDoc->doy_nombre(*tipoDoc).trimmed().isEmpty()) {
        throw Error(QStringLiteral("Debe declarar Tipo de Documento del Declarante"));
    }
    __declarantes_imagen& declarante = *session->ObjDeclarantes;
    declarante.inicializo();
    declarante.nombre = nombre;
    declarante.tipo_doc = *tipoDoc;
    declarante.nro_doc = nroDoc;
    declarante.certificado = args.value(QStringLiteral("cert"), QString());
    declarante.salvo();
    QTextStream(stdout) << declarante.id() << '\n';
    return 0;
}

int list(const QStringList& rest, const QStringList& switches)
{
    Arguments(rest).allowOnly({});
    auto session = openSession(switches);
    TImpQuery cons(*session->BaseImagenes);
    std::vector<int> codigos;
    sql::eachRow(cons,
                 {QStringLiteral("select codigo from SCAN0007"), QStringLiteral("order by codigo")},
                 [&codigos](const TImpQuery& row) {
                     codigos.push_back(static_cast<int>(row.Fields(0).AsInteger()));
                 });
    QTextStream out(stdout);
    __declarantes_imagen& declarante = *session->ObjDeclarantes;
    for (const int codigo : codigos) {
        if (declarante.cargo(codigo)) {
            out << codigo << '\t' << declarante.nombre << '\t'
                << session->ObjTipoDoc->doy_nombre(declarante.tipo_doc) << '\t'
                << declarante.nro_doc << '\t' << declarante.certificado << '\n';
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

const CommandRegistrar registrar{{
    QStringLiteral("declarant"),
    QStringLiteral("declarant add --nombre N --tipo-doc N --nro-doc N [--cert \"COMMON NAME\"] | "
                   "declarant list"),
    QStringLiteral("adds a declarant (prints its code) or lists them: code, name, identity "
                   "document type, number, certificate"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
