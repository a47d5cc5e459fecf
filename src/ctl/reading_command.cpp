#include "catalogue/configuration_settings.h"
#include "catalogue/document_texts.h"
#include "common/error.h"
#include "common/formats.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"
#include "data/imp_query.h"
#include "images/document_record.h"
#include "reading/document_reading.h"
#include "reading/page_reader.h"

#include <QTextStream>

#include <limits>

namespace tramidoc::ctl {

namespace {

// Documents read by one `leer` without --todos, the newest first.
constexpr int kBatch = 100;

int readStored(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments, {QStringLiteral("todos")});
    args.allowOnly({QStringLiteral("todos")});
    if (!args.positional().isEmpty()) {
        throw Error(QStringLiteral("Uso: leer [--todos]"));
    }
    auto session = openSession(switches);
    const QString languages = ConfigurationSettings::read().idiomasLectura;
    PageReader& reader = threadReader(languages);
    TImpQuery cons(session->catalogue().connection);
    const QList<qint64> ids = documentosSinTexto(
        cons, args.flag(QStringLiteral("todos")) ? std::numeric_limits<int>::max() : kBatch);
    TImagen& record = session->document().document;
    QTextStream progress(stderr);
    int read = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const qint64 id = ids.at(i);
        progress << "Leyendo " << (i + 1) << " de " << ids.size() << " (documento "
                 << formats::integer(id) << ")\n";
        progress.flush();
        if (!record.cargar_de_base(id)) {
            logReadingFailure(QStringLiteral("el documento ") + formats::integer(id),
                              QStringLiteral("no se pudo obtener su imagen"));
            continue;
        }
        // A document that cannot be read stays without text; the reason is in the log.
        const std::optional<QString> text = readDocumentText(reader, record.Paginas);
        if (text && !text->trimmed().isEmpty()) {
            guardarTexto(cons, id, *text);
            ++read;
        }
    }
    QTextStream(stdout) << "Leídos " << read << " de " << ids.size() << " documentos\n";
    return read == ids.size() ? 0 : 1;
}

const CommandRegistrar readCommand{{
    QStringLiteral("leer"),
    QStringLiteral("leer [--todos]"),
    QStringLiteral("lee el texto de los documentos guardados que aún no lo tienen (los %1 más "
                   "nuevos, o todos con --todos) y lo guarda para la búsqueda por texto")
        .arg(kBatch),
    readStored,
}};

} // namespace

} // namespace tramidoc::ctl
