#pragma once

#include "common/refusal.h"
#include "signing/libxml_support.h"

#include <QString>

#include <libxml/tree.h>

namespace tramidoc::xml {

// Reading of answers that outside services send: libxml2 documents owned by a smart pointer,
// parsed from text that is already decoded, with nothing loaded from outside the text.

// All the text inside a node.
QString contentOf(const xmlNode* node);
bool named(const xmlNode* node, const char* name);
// The first child element called `name`; null when there is none.
const xmlNode* child(const xmlNode* parent, const char* name);

// The document, refused with the parser's reason (and line). The encoding the text declares is
// ignored; a text with a document type declaration is refused, so no DTD or entity is read.
Refusable<Doc> parse(const QString& text);

} // namespace tramidoc::xml
