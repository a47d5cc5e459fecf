#include "reading/proposals.h"

#include "document/document_rules.h"
#include "reading/country_finder.h"
#include "reading/date_finder.h"
#include "reading/number_finder.h"
#include "reading/type_finder.h"

namespace tramidoc {

ReadingProposals proposalsFrom(const QString& text)
{
    return proposalsFrom(wordsFromText(text));
}

ReadingProposals proposalsFrom(const PageWords& words)
{
    const QString text = words.text();
    ReadingProposals proposals;
    proposals.tipo = findDocumentType(text);
    proposals.numero = findDocumentNumber(text, proposals.tipo.value_or(0));
    // A number the save would refuse is no proposal.
    if (proposals.numero && !checkNumero(*proposals.numero)) {
        proposals.numero.reset();
    }
    if (const auto pais = findCountry(words)) {
        proposals.pais = pais->codigo;
        proposals.paisEvidence = pais->evidence;
    }
    if (const auto fecha = findDocumentDate(words, proposals.pais)) {
        proposals.fecha = fecha->date;
        proposals.fechaEvidence = fecha->evidence;
    }
    return proposals;
}

} // namespace tramidoc
