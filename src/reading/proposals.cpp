#include "reading/proposals.h"

#include "document/document_rules.h"
#include "reading/country_finder.h"
#include "reading/date_finder.h"
#include "reading/number_finder.h"
#include "reading/type_finder.h"

namespace tramidoc {

ReadingProposals proposalsFrom(const QString& text)
{
    ReadingProposals proposals;
    proposals.tipo = findDocumentType(text);
    proposals.numero = findDocumentNumber(text, proposals.tipo.value_or(0));
    // A number the save would refuse is no proposal.
    if (proposals.numero && !checkNumero(*proposals.numero)) {
        proposals.numero.reset();
    }
    proposals.fecha = findDocumentDate(text);
    proposals.pais = findCountry(text);
    return proposals;
}

ReadingProposals proposalsFrom(const PageWords& words)
{
    ReadingProposals proposals = proposalsFrom(words.text());
    for (ProposalEvidence* evidence : {&proposals.tipoEvidence, &proposals.numeroEvidence,
                                       &proposals.fechaEvidence, &proposals.paisEvidence}) {
        evidence->pageSize = words.size;
    }
    return proposals;
}

} // namespace tramidoc
