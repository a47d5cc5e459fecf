/*
 * Reads a new document's pages in one pass: the first page feeds the proposals and the record's
 * words, and the words of the whole document become its text.
 */
#include "reading/new_document_reading.h"

#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "document/document_record.h"
#include "reading/document_reading.h"
#include "reading/issuer_learning.h"

namespace tramidoc {

ReadingProposals readNewDocument(TImagen& record)
{
    const QString languages = ConfigurationSettings::read().idiomasLectura;
    const IssuerMemory learnt = IssuerMemory::load(record.database());
    ReadingProposals proposals;
    try {
        const Stoppable<DocumentWords> words =
            readDocumentWords(languages, record.Paginas, [&](int page, const PageWords& read) {
                if (page == 0) {
                    // What was learnt of issuers is applied over the plain proposals from the same
                    // words.
                    proposals = learnt.apply(read, proposalsFrom(read));
                    record.palabras = read;
                }
                return true;
            });
        // A reading that ends without a result sets an empty text.
        record.texto = words ? documentText(*words) : QString();
    } catch (const Error& e) {
        logReadingFailure(QStringLiteral("el documento"), e.message());
    }
    return proposals;
}

} // namespace tramidoc
