#pragma once

#include <QString>

#include <libxml/tree.h>

#include <memory>

namespace tramidoc::xml {

// Small pieces over libxml2 that the signer and the readers of customs answers share.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Empty for null.
QString fromXml(const xmlChar* text);
// The node name as the document writes it, prefix included.
QString qualifiedName(const xmlNode* node);

} // namespace tramidoc::xml
