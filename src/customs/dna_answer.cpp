#include "customs/dna_answer.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace tramidoc {

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

QString fromXml(const xmlChar* text)
{
    return text == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(text));
}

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

// The text of an element that holds only text; empty when it is missing or holds elements.
QString textOf(const xmlNode* parent, const char* name)
{
    const xmlNode* node = child(parent, name);
    if (node == nullptr) {
        return {};
    }
    for (const xmlNode* inner = node->children; inner != nullptr; inner = inner->next) {
        if (inner->type == XML_ELEMENT_NODE) {
            return {};
        }
    }
    return contentOf(node);
}

} // namespace

QString ItemRespuestaDna::numeroDeImagen() const
{
    QString numero;
    for (const ReferenciaDna& referencia : Referencias) {
        if (referencia.Codigo.toUpper() == QLatin1String("NUMERODEIMAGEN")) {
            numero = referencia.Valor;
        }
    }
    return numero;
}

RespuestaDna leo_respuesta_dna(const QString& texto)
{
    RespuestaDna answer;
    xmlInitParser();
    // The text is decoded already; nothing outside it (network, DTD) is ever loaded.
    const QByteArray utf8 = texto.toUtf8();
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        answer.error = QStringLiteral("no hay memoria para leer el XML");
        return answer;
    }
    Doc doc(xmlCtxtReadMemory(
        context, utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
        XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        const xmlError* error = xmlCtxtGetLastError(context);
        answer.error = QStringLiteral("La respuesta del WS DNA no es un documento XML: ") +
                       (texto.trimmed().isEmpty() ? QStringLiteral("respuesta vacía")
                        : error != nullptr && error->message != nullptr
                            ? QString::fromUtf8(error->message).trimmed()
                            : QStringLiteral("documento vacío"));
        xmlFreeParserCtxt(context);
        return answer;
    }
    xmlFreeParserCtxt(context);

    const xmlNode* respuestas = child(xmlDocGetRootElement(doc.get()), "Respuestas");
    if (respuestas == nullptr) {
        return answer;
    }
    answer.tieneRespuestas = true;
    for (const xmlNode* node = respuestas->children; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        ItemRespuestaDna item;
        item.Tipo = textOf(node, "Tipo");
        item.Codigo = textOf(node, "Codigo");
        item.Descripcion = textOf(node, "Descripcion");
        item.Ayuda = textOf(node, "Ayuda");
        if (const xmlNode* referencias = child(node, "Referencias")) {
            item.tieneReferencias = true;
            for (const xmlNode* ref = referencias->children; ref != nullptr; ref = ref->next) {
                if (ref->type == XML_ELEMENT_NODE) {
                    item.Referencias.push_back({textOf(ref, "Codigo"), textOf(ref, "Valor")});
                }
            }
        }
        answer.items.push_back(std::move(item));
    }
    return answer;
}

} // namespace tramidoc
