#include "customs/safe_xml.h"

#include <libxml/parser.h>

namespace tramidoc::xml {

namespace {

// Set by the parser's call-back while a text of this thread is read.
thread_local bool doctypeSeen = false;

// A document type declaration stops the reading before its first declaration: an internal
// entity can grow a small answer into gigabytes, and no answer of a customs service has one.
void refuseDoctype(void* context, const xmlChar* /*name*/, const xmlChar* /*publicId*/,
                   const xmlChar* /*systemId*/)
{
    doctypeSeen = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

} // namespace

QString contentOf(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    QString text = fromXml(content);
    xmlFree(content);
    return text;
}

bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

const xmlNode* child(const xmlNode* parent, const char* name)
{
    for (const xmlNode* node = parent->children; node != nullptr; node = node->next) {
        if (named(node, name)) {
            return node;
        }
    }
    return nullptr;
}

Refusable<Doc> parse(const QString& text)
{
    xmlInitParser();
    const QByteArray utf8 = text.toUtf8();
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        return refuse(QStringLiteral("no hay memoria para leer el XML"));
    }
    context->sax->internalSubset = &refuseDoctype;
    doctypeSeen = false;
    Doc doc(xmlCtxtReadMemory(
        context, utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
        XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    QString reason;
    if (doctypeSeen) {
        doc.reset();
        reason = QStringLiteral("trae una declaración de tipo de documento (DOCTYPE), que no se "
                                "acepta");
    } else if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        const xmlError* error = xmlCtxtGetLastError(context);
        reason = error != nullptr && error->message != nullptr
                     ? QString::fromUtf8(error->message).trimmed()
                     : QStringLiteral("documento vacío");
        if (error != nullptr && error->line > 0) {
            reason += QStringLiteral(" (línea ") + QString::number(error->line) + QLatin1Char(')');
        }
        doc.reset();
    }
    xmlFreeParserCtxt(context);
    if (!doc) {
        return refuse(reason);
    }
    return doc;
}

} // namespace tramidoc::xml
