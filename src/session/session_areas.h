#pragma once

#include "customs/submission_batch.h"
#include "reference/table_snapshot.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace tramidoc {

class DBConn;
class TCarpetasScann;
class TImagen;
class TPaises;
class TSoapDNA;
class TX509Certificate;
class TX509Signer;
class Ttipo_doc;
class __arbol;
class __config;
class __declarantes_imagen;
class __tipo_doc_scan;

// The catalogue with its configuration and folders: what the folder tree, the image lists, the
// search and the configuration work with.
struct CatalogueArea {
    DBConn& connection;
    __config& configuration;
    TCarpetasScann& folders;
    __arbol& folderContents;
};

// The one document record that the commands load and the editor changes; its image store follows
// the configuration.
struct DocumentArea {
    TImagen& document;
    const __config& configuration;
};

// The customs reference lists, with the search lists the start-up read from them (without the
// "all" item the windows put first).
struct ReferenceLists {
    __tipo_doc_scan& scanTypes;
    Ttipo_doc& identityTypes;
    TPaises& countries;
    const QStringList& searchTypes;
    const std::vector<CodedName>& searchCountries;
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
