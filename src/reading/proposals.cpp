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
    ReadingProposals proposals;
    if (const std::optional<FoundType> tipo = findDocumentType(words)) {
        proposals.tipo = tipo->codigo;
        proposals.tipoEvidence = tipo->evidence;
    }
    const std::optional<FoundNumber> numero = findDocumentNumber(words, proposals.tipo.value_or(0));
    // A number the save would refuse is no proposal.
    if (numero && checkNumero(numero->value)) {
        proposals.numero = numero->value;
        proposals.numeroEvidence = numero->evidence;
    }
    // The issuer's country tells the order of a date's day and month where the page does not.
    if (const auto pais = findCountry(words)) {
        proposals.pais = pais->codigo;
        proposals.paisEvidence = pais->evidence;
    }
    if (const auto fecha = findDocumentDate(words, proposals.pais)) {
        proposals.fecha = fecha->date;
        proposals.fechaEvidence = fecha->evidence;
    }
    for (ProposalEvidence* evidence : {&proposals.tipoEvidence, &proposals.numeroEvidence,
                                       &proposals.fechaEvidence, &proposals.paisEvidence}) {
        evidence->pageSize = words.size;
    }
    return proposals;
}

} // namespace tramidoc
