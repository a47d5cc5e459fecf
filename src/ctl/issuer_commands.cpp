/*
 * Lists the issuers learnt from filed documents, or forgets one by its id. Both paths work on the
 * catalogue connection of a session opened after the words are checked, so a wrong call fails
 * without opening one.
 */
#include "common/error.h"
#include "common/formats.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"
#include "reading/issuer_learning.h"

#include <QTextStream>

namespace tramidoc::ctl {

namespace {

// The fields an issuer's pages were learnt for.
QString learntFields(const LearntIssuer& issuer)
{
    // An issuer learnt for numero and pais gives "numero,pais"; with no field the text is empty,
    // but its column stays in the listing.
    QStringList fields;
    if (issuer.numero) {
        fields << QStringLiteral("numero");
    }
    if (issuer.fecha) {
        fields << QStringLiteral("fecha");
    }
    if (issuer.pais) {
        fields << QStringLiteral("pais");
    }
    return fields.join(QLatin1Char(','));
}

int issuers(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({});
    const QStringList& words = args.positional();
    const bool forget = !words.isEmpty() && words.first() == QLatin1String("forget");
    // Accepts no words at all, or forget with one id; "forget" alone and "forget 3 4" are both
    // refused.
    if (!(words.isEmpty() || (forget && words.size() == 2))) {
        throw Error(QStringLiteral("Uso: issuers [forget ID]"));
    }
    auto session = openSession(switches);
    // The connection is reached through the session, which therefore has to stay open until the
    // function returns.
    DBConn& catalogue = session->document().document.database();
    if (forget) {
        const qint64 id = imageId(words.at(1));
        if (!forgetIssuer(catalogue, id)) {
            throw Error(QStringLiteral("No hay un emisor aprendido con el id ") +
                        formats::integer(id));
        }
        return 0;
    }
    QTextStream out(stdout);
    for (const LearntIssuer& issuer : learntIssuers(catalogue)) {
        out << issuer.id << '\t' << issuer.documents << '\t' << learntFields(issuer) << '\t'
            << issuer.name << '\n';
    }
    return 0;
}

const CommandRegistrar issuersCommand{{
    QStringLiteral("issuers"),
    QStringLiteral("issuers [forget ID]"),
    QStringLiteral("lista los emisores que la lectura aprendió de los documentos guardados: id, "
                   "documentos, datos aprendidos, nombre (separados por tabuladores); forget ID "
                   "olvida lo aprendido de uno"),
    issuers,
}};

} // namespace

} // namespace tramidoc::ctl
