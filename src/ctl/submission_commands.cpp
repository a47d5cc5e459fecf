/*
 * Registers the commands that show, send, number and unnumber images at customs and show their
 * last note. Each takes the start-up switches off its arguments, checks the rest and only then
 * opens a session, so a mistyped call fails before any connection is made. The work is done by
 * CustomsDocuments, DnaNumbering or SubmissionBatch on objects the session owns. Results go to
 * standard output, remarks to standard error, and the exit code tells scripts how it ended.
 */
#include "common/error.h"
#include "common/formats.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"
#include "customs/customs_documents.h"
#include "customs/dna_numbering.h"

#include <QTextStream>

#include <set>
#include <utility>

namespace tramidoc::ctl {

namespace {

// Scripts tell a batch with images left unnumbered from a command that failed (1).
constexpr int kSomeNotAccepted = 3;

// Checks the count before taking the first argument, which would not exist in an empty list.
qint64 onlyImage(const Arguments& args, int expected)
{
    if (args.positional().size() != expected) {
        throw Error(QStringLiteral("Se espera el id de una imagen"));
    }
    return imageId(args.positional().first());
}

// The session and the image of a command that takes one image id and nothing else; the
// arguments are checked before the start-up runs.
struct ImageCommand {
    std::unique_ptr<ProgramSession> session;
    qint64 id = 0;
};

ImageCommand openForImage(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({});
    // Read before openSession is called, so a bad id ends the command without a start-up.
    const qint64 id = onlyImage(args, 1);
    return {openSession(switches), id};
}

// The result keeps references to the session's image, declarants and types, so the session must
// outlive it.
CustomsDocuments customsDocuments(ProgramSession& session)
{
    return {session.document().document, session.customs().declarants,
            session.references().scanTypes};
}

int dae(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({QStringLiteral("canal")});
    const qint64 id = onlyImage(args, 1);
    // A missing --canal gives empty text, which the check below refuses like any unknown channel;
    // capitals are accepted, RADE being read as rade.
    const QString channel = args.value(QStringLiteral("canal"), QString()).toLower();
    if (channel != QLatin1String("rade") && channel != QLatin1String("ws")) {
        throw Error(QStringLiteral("--canal espera rade o ws"));
    }
    auto session = openSession(switches);
    // Both documents are built from the image loaded in the session, so it has to be loaded before
    // they are asked for.
    if (!session->document().document.cargar_de_base(id)) {
        throw Error(QStringLiteral("No se pudo cargar la imagen ") + formats::integer(id));
    }
    CustomsDocuments docs = customsDocuments(*session);
    // The empty first argument makes DAE use the current time, and the image's present number goes
    // in as the previous one. The other channel's list is joined into lines; an empty list gives
    // empty text, so one check below serves both.
    const QString text = channel == QLatin1String("rade")
                             ? docs.DAE(QString(), session->document().document.numero_img)
                             : docs.DAE_WS_Dna().join(QStringLiteral("\r\n"));
    if (text.isEmpty()) {
        throw ExitRequest{1}; // the declarant's message has been given
    }
    QTextStream(stdout) << text << '\n';
    return 0;
}

int send(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    // `read` says --todos of its documents: either word is taken.
    const QStringList every{QStringLiteral("todas"), QStringLiteral("todos")};
    const QString unreviewed = QStringLiteral("por-revisar");
    const Arguments args(arguments, every + QStringList{unreviewed});
    args.allowOnly(every + QStringList{unreviewed});
    const bool all = args.flag(every.front()) || args.flag(every.back());
    // Exactly one of the two forms must be used. With `--todas 12` both sides are true, and with
    // no argument at all both are false; either way the call is refused.
    if (all == !args.positional().isEmpty()) {
        throw Error(QStringLiteral("uso: tramidocctl send --todas | ID..."));
    }
    // A set, so an id given twice counts once and the erase below leaves nothing of it behind.
    std::set<qint64> wanted;
    for (const QString& text : args.positional()) {
        wanted.insert(imageId(text));
    }
    auto session = openSession(switches);
    SubmissionBatch batch(session->submissionObjects());
    batch.cargo_form();
    // Named ids are a person's choice; --todas leaves what nobody looked at unless told.
    const bool sendUnreviewed = args.flag(unreviewed);
    for (SubmissionRow& row : batch.lista) {
        // erase returns 1 for an id that was asked for and takes it out of the set. A named id is
        // thus ticked even when it awaits review, and what remains in `wanted` after the loop is
        // not pending.
        row.ticked = wanted.erase(row.id) > 0 || (all && (!row.porRevisar || sendUnreviewed));
        if (all && row.porRevisar && !sendUnreviewed) {
            QTextStream(stderr) << "Documento " << row.id
                                << " por revisar: no se envía (--por-revisar lo envía igual)\n";
        }
    }
    // Throws at the first id left over, the smallest one, before anything is sent. With 4, 7 and 9
    // named and only 7 pending, the message names 4.
    for (const qint64 id : wanted) {
        throw Error(QStringLiteral("La imagen ") + formats::integer(id) +
                    QStringLiteral(" no está pendiente de envío"));
    }
    // Only --todas can meet an empty list here: named ids would have been left over and raised
    // above. Having nothing to send counts as success.
    if (all && batch.lista.empty()) {
        QTextStream(stderr) << "No hay imagenes pendientes de batch\n";
        return 0;
    }
    QTextStream out(stdout);
    // Each row is written and flushed as it is reported, so a script reading a pipe sees the
    // statuses during a long batch.
    const auto result = batch.enviarClick([&out](int, const SubmissionRow& row) {
        out << row.id << '\t' << row.status << '\n';
        out.flush();
    });
    switch (result) {
    case SubmissionBatch::Outcome::NothingTicked: return 1;
    case SubmissionBatch::Outcome::UnknownChannel:
        throw Error(
            QStringLiteral("No hay canal de batch configurado (TIPO_ENVIO/VAN: 1 RADE, 2 WS DNA)"));
    case SubmissionBatch::Outcome::Sent: break;
    }
    // Rows whose status stayed empty were skipped; their reason went to standard error.
    QStringList notAccepted;
    for (const SubmissionRow& row : batch.lista) {
        // Prints the id with an empty status, so that every ticked row has its line.
        if (row.ticked && row.status.isEmpty()) {
            out << row.id << '\t' << '\n';
        }
        // Only ticked rows count: those --todas left for review do not change the exit code.
        if (row.ticked && !row.accepted) {
            notAccepted << formats::integer(row.id);
        }
    }
    out.flush();
    if (!notAccepted.isEmpty()) {
        QTextStream(stderr) << "No aceptadas: " << notAccepted.join(QStringLiteral(", ")) << '\n';
        return kSomeNotAccepted;
    }
    return 0;
}

int number(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({});
    // Both the id and a number that is not blank are required, checked before the start-up.
    if (args.positional().size() != 2 || args.positional().at(1).trimmed().isEmpty()) {
        throw Error(QStringLiteral("uso: tramidocctl number ID NUMERO"));
    }
    const qint64 id = imageId(args.positional().first());
    auto session = openSession(switches);
    // numerarManual reports by its result whether it numbered the image; a refusal becomes exit
    // code 1.
    return DnaNumbering(session->catalogue().connection).numerarManual(id, args.positional().at(1))
               ? 0
               : 1;
}

int unnumber(QStringList arguments)
{
    // The session stays in this local, keeping alive the objects the temporary CustomsDocuments
    // refers to.
    const auto [session, id] = openForImage(std::move(arguments));
    customsDocuments(*session).DesnumerarDNA(id);
    return 0;
}

int note(QStringList arguments)
{
    const auto [session, id] = openForImage(std::move(arguments));
    QTextStream(stdout) << customsDocuments(*session).texto_del_error(id) << '\n';
    return 0;
}

const CommandRegistrar daeCommand{{
    QStringLiteral("dae"),
    QStringLiteral("dae ID --canal rade|ws"),
    QStringLiteral("muestra el documento aduanero de una imagen para un canal, sin firmar"),
    dae,
}};

const CommandRegistrar sendCommand{{
    QStringLiteral("send"),
    QStringLiteral("send --todas [--por-revisar] | ID..."),
    QStringLiteral("envía las imágenes pendientes por el canal configurado y muestra el estado "
                   "de cada una (id, estado); termina con 3 cuando alguna no quedó numerada"),
    send,
}};

const CommandRegistrar numberCommand{{
    QStringLiteral("number"),
    QStringLiteral("number ID NUMERO"),
    QStringLiteral("numera una imagen a mano (\"Numerada Manualmente\")"),
    number,
}};

const CommandRegistrar unnumberCommand{{
    QStringLiteral("unnumber"),
    QStringLiteral("unnumber ID"),
    QStringLiteral("deja una imagen pendiente otra vez y la saca de todas las carpetas"),
    unnumber,
}};

const CommandRegistrar noteCommand{{
    QStringLiteral("note"),
    QStringLiteral("note ID"),
    QStringLiteral("muestra la última nota de Aduana de una imagen"),
    note,
}};

} // namespace

} // namespace tramidoc::ctl
