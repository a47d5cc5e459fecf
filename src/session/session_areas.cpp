/*
 * Gathers a submission batch's references from the areas; calling `soap` here builds the relay
 * object if it does not exist yet.
 */
#include "session/session_areas.h"

#include "catalogue/configuration.h"

namespace tramidoc {

SubmissionObjects submissionObjects(const DocumentArea& document, const ReferenceLists& references,
                                    const CustomsArea& customs)
{
    return {document.document, customs.soap(), references.scanTypes, references.countries,
            customs.configuration};
}

} // namespace tramidoc
