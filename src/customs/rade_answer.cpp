/*
 * Unwraps the answer of the RADE service in two layers: the SOAP envelope, whose return value is
 * itself an XML document carried as text, and then that inner document. `soapBody` gives the inner
 * text and `readRadeAnswer` copies the wanted children into a `RadeAnswer`, with a flag for each
 * element found. Both parse through `xml::parse`, so a text it turns down ends as a refusal with a
 * reason.
 */
#include "customs/rade_answer.h"

#include "customs/safe_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <utility>

namespace tramidoc {

using namespace xml;

namespace {

const char* const kSoapEnvelope11 = "http://schemas.xmlsoap.org/soap/envelope/";

bool isBlankText(const xmlNode* node)
{
    // A CDATA section has another node type, so it counts as content even when blank.
    return node->type == XML_TEXT_NODE && contentOf(node).trimmed().isEmpty();
}

// The first child, as a DOM that drops white space between elements gives it.
xmlNode* firstChild(const xmlNode* node)
{
    // A null node gives null, which lets `soapBody` chain three calls without a test between them.
    xmlNode* child = node == nullptr ? nullptr : node->children;
    while (child != nullptr && isBlankText(child)) {
        child = child->next;
    }
    return child;
}

} // namespace

QString RadeAnswer::notXml(const QString& reason)
{
    return QStringLiteral("La respuesta de RADE no es un documento XML: ") + reason;
}

QString extraigo_cuerpo_soap(const QString& answer)
{
    return soapBody(answer).value_or(QStringLiteral("error"));
}

Refusable<QString> soapBody(const QString& answer)
{
    QString text = answer;
    // This also takes literal tabs and line breaks out of the return value, while those written as
    // character references come through the parser.
    text.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    const Refusable<Doc> parsed = parse(text);
    if (!parsed) {
        return refuse(text.trimmed().isEmpty() ? QStringLiteral("respuesta vacía")
                                               : parsed.error().text);
    }
    const Doc& doc = *parsed;
    const xmlNode* body = nullptr;
    // `parse` refuses a document without a root, so the root is not null here.
    for (const xmlNode* child = xmlDocGetRootElement(doc.get())->children; child != nullptr;
         child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        // The service's own prefix, or any prefix bound to the SOAP 1.1 envelope.
        const bool named = qualifiedName(child) == QLatin1String("SOAP-ENV:Body");
        const bool bound = fromXml(child->name) == QLatin1String("Body") && child->ns != nullptr &&
                           fromXml(child->ns->href) == QLatin1String(kSoapEnvelope11);
        if (named || bound) {
            body = child;
            break;
        }
    }
    if (body == nullptr) {
        // A value and not a refusal: `readRadeAnswer` then turns it down because it is not XML.
        return QStringLiteral("NO BODY");
    }
    // From the body to the operation's element, to its return value, to the first node in that. A
    // return value of blank text alone gives an empty string.
    const xmlNode* value = firstChild(firstChild(firstChild(body)));
    return value == nullptr ? QString() : contentOf(value);
}

std::optional<int> RadeAnswer::errorCode() const
{
    bool ok = false;
    // Text such as " 0 " reads as 0; "0x" or a number beyond the range of int leaves `ok` false.
    const int code = ErrorId.trimmed().toInt(&ok);
    return hasErrorId && ok ? std::optional<int>(code) : std::nullopt;
}

QStringList RadeAnswer::missing() const
{
    QStringList missing;
    const std::pair<bool, QLatin1String> elements[] = {{hasErrorId, QLatin1String("ErrorId")},
                                                       {hasErrorDsc, QLatin1String("ErrorDsc")},
                                                       {hasImagen, QLatin1String("Imagen")},
                                                       {hasHash, QLatin1String("Hash")}};
    for (const auto& [present, name] : elements) {
        if (!present) {
            missing << name;
        }
    }
    return missing;
}

Refusable<RadeAnswer> readRadeAnswer(const QString& text)
{
    const Refusable<Doc> parsed = parse(text);
    if (!parsed) {
        return refuse(RadeAnswer::notXml(parsed.error().text));
    }
    RadeAnswer answer;
    const Doc& doc = *parsed;
    const std::pair<QLatin1String, std::pair<QString*, bool*>> wanted[] = {
        {QLatin1String("ErrorId"), {&answer.ErrorId, &answer.hasErrorId}},
        {QLatin1String("ErrorDsc"), {&answer.ErrorDsc, &answer.hasErrorDsc}},
        {QLatin1String("Imagen"), {&answer.Imagen, &answer.hasImagen}},
        {QLatin1String("Hash"), {&answer.Hash, &answer.hasHash}}};
    for (const xmlNode* child = xmlDocGetRootElement(doc.get())->children; child != nullptr;
         child = child->next) {
        if (child->type != XML_ELEMENT_NODE) {
            continue;
        }
        const QString name = qualifiedName(child);
        for (const auto& [element, target] : wanted) {
            // The first element of each name counts.
            if (name == element && !*target.second) {
                *target.first = contentOf(child);
                *target.second = true;
            }
        }
    }
    return answer;
}

} // namespace tramidoc
