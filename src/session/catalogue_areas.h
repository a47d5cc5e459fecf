#pragma once

#include "reference/table_snapshot.h"

#include <QStringList>

#include <vector>

namespace tramidoc {

class DBConn;
class TCarpetasScann;
class TPaises;
class Ttipo_doc;
class __arbol;
class __config;
class __tipo_doc_scan;

// The catalogue with its configuration and folders: what the folder tree, the image lists, the
// search and the configuration work with.
struct CatalogueArea {
    DBConn& connection;
    __config& configuration;
    TCarpetasScann& folders;
    __arbol& folderContents;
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

} // namespace tramidoc
