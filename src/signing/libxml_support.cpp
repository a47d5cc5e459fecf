/*
 * Turns libxml2's UTF-8 strings and node names into QString; both parts of a qualified name pass
 * through fromXml, which accepts null.
 */
#include "signing/libxml_support.h"

namespace tramidoc::xml {

QString fromXml(const xmlChar* text)
{
    return text == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(text));
}

QString qualifiedName(const xmlNode* node)
{
    const QString local = fromXml(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        return fromXml(node->ns->prefix) + QLatin1Char(':') + local;
    }
    return local;
}

} // namespace tramidoc::xml
