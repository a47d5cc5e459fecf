/*
 * Registers the `read` command, which reads the text of stored documents that have none yet and
 * saves it for searching. The arguments are checked first, then a session is opened and its
 * connection and configuration go to readStoredDocuments. Progress goes to standard error and the
 * final count to standard output.
 */
#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "common/formats.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"
#include "reading/stored_reading.h"

#include <QTextStream>

#include <limits>

namespace tramidoc::ctl {

namespace {

// Documents read by one `read` without --todos, the newest first.
constexpr int kBatch = 100;

int readStored(QStringList arguments)
{
    // The start-up switches are taken out first, so that the check below sees only the command's
    // own arguments.
    const QStringList switches = takeStartSwitches(arguments);
    // `send` says --todas of its images: either word is taken.
    const QStringList all{QStringLiteral("todos"), QStringLiteral("todas")};
    const Arguments args(arguments, all);
    args.allowOnly(all);
    if (!args.positional().isEmpty()) {
        throw Error(QStringLiteral("Uso: read [--todos]"));
    }
    auto session = openSession(switches);
    QTextStream progress(stderr);
    // Either word lifts the limit to the largest int; without one the limit is kBatch.
    const StoredReading reading = readStoredDocuments(
        session->catalogue().connection, session->catalogue().configuration,
        ConfigurationSettings::read().idiomasLectura,
        args.flag(all.front()) || args.flag(all.back()) ? std::numeric_limits<int>::max() : kBatch,
        [&progress](int index, int total, qint64 id) {
            // The index counts from 0: index 0 of 5 is shown as 1 of 5.
            progress << "Leyendo " << (index + 1) << " de " << total << " (documento "
                     << formats::integer(id) << ")\n";
            progress.flush();
            return true;
        });
    QTextStream(stdout) << "Leídos " << reading.read << " de " << reading.total << " documentos\n";
    // Having nothing to read is a success too: 0 of 0 gives 0, while 99 of 100 gives 1.
    return reading.read == reading.total ? 0 : 1;
}

// Its constructor runs when the program or module holding it is loaded; kBatch is put into the
// summary so that the help follows the constant.
const CommandRegistrar readCommand{{
    QStringLiteral("read"),
    QStringLiteral("read [--todos]"),
    QStringLiteral("lee el texto de los documentos guardados que aún no lo tienen (los %1 más "
                   "nuevos, o todos con --todos) y lo guarda para la búsqueda por texto")
        .arg(kBatch),
    readStored,
}};

} // namespace

} // namespace tramidoc::ctl
