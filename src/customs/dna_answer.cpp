/*
 * Turns the text of a customs answer into plain structs: it is parsed as XML, the children of the
 * root's Respuestas element are walked, and each element among them becomes one DnaAnswerItem with
 * its references. Text that does not parse is a refusal, while a well-formed document of another
 * shape still gives an answer, whose flags tell how much of the expected structure was found.
 */
#include "customs/dna_answer.h"

#include "customs/safe_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace tramidoc {

using namespace xml;

namespace {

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

QString DnaAnswerItem::imageNumber() const
{
    QString number;
    for (const DnaReference& reference : Referencias) {
        if (reference.Codigo.toUpper() == QLatin1String("NUMERODEIMAGEN")) {
            // The loop goes on after a match, so a later one replaces it: values 15 and then 27
            // give 27.
            number = reference.Valor;
        }
    }
    return number;
}

Refusable<DnaAnswer> readDnaAnswer(const QString& text)
{
    const Refusable<Doc> parsed = xml::parse(text);
    if (!parsed) {
        return refuse(
            QStringLiteral("La respuesta del WS DNA no es un documento XML: ") +
            (text.trimmed().isEmpty() ? QStringLiteral("respuesta vacía") : parsed.error().text));
    }
    DnaAnswer answer;
    const Doc& doc = *parsed;

    const xmlNode* answers = child(xmlDocGetRootElement(doc.get()), "Respuestas");
    // Not a refusal: hasRespuestas stays false here, whereas an empty Respuestas gives true with
    // no items.
    if (answers == nullptr) {
        return answer;
    }
    answer.hasRespuestas = true;
    for (const xmlNode* node = answers->children; node != nullptr; node = node->next) {
        // Whitespace between elements arrives as text nodes, which must not become empty items.
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        DnaAnswerItem item;
        item.Tipo = textOf(node, "Tipo");
        item.Codigo = textOf(node, "Codigo");
        item.Descripcion = textOf(node, "Descripcion");
        item.Ayuda = textOf(node, "Ayuda");
        if (const xmlNode* references = child(node, "Referencias")) {
            item.hasReferencias = true;
            for (const xmlNode* ref = references->children; ref != nullptr; ref = ref->next) {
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
