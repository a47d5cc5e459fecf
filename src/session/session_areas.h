#pragma once

#include "customs/submission_batch.h"
#include "session/catalogue_areas.h"

#include <functional>

namespace tramidoc {

class TImagen;
class TSoapDNA;
class TX509Certificate;
class TX509Signer;
class __config;
class __declarantes_imagen;

// The one document record that the commands load and the editor changes; its image store follows
// the configuration.
struct DocumentArea {
    TImagen& document;
    const __config& configuration;
};

// What customs work needs beyond the document: declarants, their certificate and its signer, the
// requests to the relay, and the configuration that picks the channel.
struct CustomsArea {
    __declarantes_imagen& declarants;
    TX509Certificate& certificate;
    TX509Signer& signer;
    // Built on the first call: it connects to "WS" and reads the proxy's password.
    std::function<TSoapDNA&()> soap;
    const __config& configuration;
};

// The objects a submission batch works with, out of the areas a submission window receives.
SubmissionObjects submissionObjects(const DocumentArea& document, const ReferenceLists& references,
                                    const CustomsArea& customs);

} // namespace tramidoc
