#include "reading/stored_reading.h"

#include "catalogue/document_texts.h"
#include "common/error.h"
#include "common/formats.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "reading/document_reading.h"

namespace tramidoc {

StoredReading readStoredDocuments(DBConn& catalogue, const Configuracion& config,
                                  const QString& languages, int limite, const StoredStep& step,
                                  const std::function<bool()>& stopped, int workers)
{
    // One pool for the whole run: its engines load their language data once.
    PageReadingPool pool(languages, workers);
    TImpQuery cons(catalogue);
    const QList<qint64> ids = documentosSinTexto(cons, limite);
    TImagen record(catalogue, config);
    StoredReading reading{.read = 0, .total = static_cast<int>(ids.size())};
    for (int i = 0; i < reading.total; ++i) {
        const qint64 id = ids.at(i);
        if ((step && !step(i, reading.total, id)) || (stopped && stopped())) {
            break;
        }
        if (!record.cargar_de_base(id)) {
            logReadingFailure(QStringLiteral("el documento ") + formats::integer(id),
                              QStringLiteral("no se pudo obtener su imagen"));
            continue;
        }
        Stoppable<QString> text;
        try {
            const Stoppable<DocumentWords> words = pool.read(record.Paginas, {}, stopped);
            text = words ? Stoppable<QString>(documentText(*words)) : stop();
        } catch (const Error& e) {
            logReadingFailure(QStringLiteral("el documento ") + formats::integer(id), e.message());
            continue;
        }
        if (!text) {
            break;
        }
        if (!text->trimmed().isEmpty()) {
            guardarTexto(cons, id, *text);
            ++reading.read;
        }
    }
    return reading;
}

} // namespace tramidoc
