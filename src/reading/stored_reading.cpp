#include "reading/stored_reading.h"

#include "catalogue/document_texts.h"
#include "common/error.h"
#include "common/formats.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "reading/document_reading.h"

namespace tramidoc {

namespace {

// A stored document waiting in a batch for its text.
struct Waiting {
    qint64 id = 0;
    int first = 0; // its first page in the batch
    int count = 0;
};

// The texts of a batch's documents from the words of all their pages.
QStringList textsOf(const DocumentWords& words, const std::vector<Waiting>& documents)
{
    QStringList texts;
    for (const Waiting& document : documents) {
        const auto begin = words.begin() + document.first;
        texts << documentText(DocumentWords(begin, begin + document.count));
    }
    return texts;
}

} // namespace

StoredReading readStoredDocuments(DBConn& catalogue, const Configuracion& config,
                                  const QString& languages, int limite, const StoredStep& step,
                                  const std::function<bool()>& stopped, int workers)
{
    // One pool for the whole run: its engines load their language data once.
    PageReadingPool pool(languages, workers);
    // Documents are read in batches of pages from several of them, so that one-page documents
    // go across the workers too; a batch stays small, its pages packed as stored.
    const int batchPages = 2 * pool.workers();
    TImpQuery cons(catalogue);
    const QList<qint64> ids = documentosSinTexto(cons, limite);
    TImagen record(catalogue, config);
    StoredReading reading{.read = 0, .total = static_cast<int>(ids.size())};
    int next = 0;
    bool halted = false;
    while (next < reading.total && !halted) {
        TPaginasImagen batch;
        std::vector<Waiting> documents;
        while (next < reading.total && batch.count() < batchPages) {
            const qint64 id = ids.at(next);
            if ((step && !step(next, reading.total, id)) || (stopped && stopped())) {
                halted = true;
                break;
            }
            ++next;
            if (!record.cargar_de_base(id)) {
                logReadingFailure(QStringLiteral("el documento ") + formats::integer(id),
                                  QStringLiteral("no se pudo obtener su imagen"));
                continue;
            }
            documents.push_back(
                {.id = id, .first = batch.count(), .count = record.Paginas.count()});
            for (const TPaginaImagen& page : record.Paginas) {
                batch.add(page);
            }
        }
        QStringList texts;
        try {
            const Stoppable<DocumentWords> words = pool.read(batch, {}, stopped);
            if (!words) {
                break;
            }
            texts = textsOf(*words, documents);
        } catch (const Error&) {
            // A page that cannot be read: each document alone, to tell which one it was.
            for (const Waiting& document : documents) {
                TPaginasImagen pages;
                for (int p = 0; p < document.count; ++p) {
                    pages.add(batch.get_item(document.first + p));
                }
                try {
                    const Stoppable<DocumentWords> words = pool.read(pages, {}, stopped);
                    if (!words) {
                        return reading;
                    }
                    texts << documentText(*words);
                } catch (const Error& e) { // the other documents are read
                    logReadingFailure(QStringLiteral("el documento ") +
                                          formats::integer(document.id),
                                      e.message());
                    texts << QString();
                }
            }
        }
        for (std::size_t i = 0; i < documents.size(); ++i) {
            const QString& text = texts.at(static_cast<qsizetype>(i));
            if (!text.trimmed().isEmpty()) {
                guardarTexto(cons, documents.at(i).id, text);
                ++reading.read;
            }
        }
    }
    return reading;
}

} // namespace tramidoc
