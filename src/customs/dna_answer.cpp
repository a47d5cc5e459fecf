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
    const auto [doc, reason] = xml::parse(texto);
    if (!doc) {
        answer.error = QStringLiteral("La respuesta del WS DNA no es un documento XML: ") +
                       (texto.trimmed().isEmpty() ? QStringLiteral("respuesta vacía") : reason);
        return answer;
    }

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
