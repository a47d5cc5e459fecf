/*
 * Turns reading proposals and page words into JSON and back, keeping no state between calls. Each
 * proposal found goes through `field`, which joins its value and evidence in one object, and comes
 * back through `evidenceOf` once its value has passed a check of its JSON type. Page words travel
 * as compact arrays whose cells are known by position alone. Writers and readers share key names
 * and cell order only by repeating them, so a change on one side needs the same change on the
 * other.
 */
#include "reading/proposals_json.h"

#include <QJsonArray>

namespace tramidoc {

namespace {

QJsonObject field(const QJsonValue& value, const ProposalEvidence& evidence)
{
    // The page index counts from 0 inside and from 1 in the JSON: index 0 is written as 1, and
    // `evidenceOf` takes the 1 off again.
    QJsonObject json{{QStringLiteral("valor"), value},
                     {QStringLiteral("pagina"), evidence.page + 1},
                     {QStringLiteral("confianza"), evidence.confidence}};
    if (!evidence.label.isEmpty()) {
        json.insert(QStringLiteral("etiqueta"), evidence.label);
    }
    // An empty box means the place is not known, so the key is left out rather than written as
    // zeros. A box from (10, 20) to the inclusive corner (49, 34) is written as [10, 20, 40, 15].
    if (!evidence.box.isEmpty()) {
        json.insert(QStringLiteral("caja"),
                    QJsonArray{evidence.box.x(), evidence.box.y(), evidence.box.width(),
                               evidence.box.height()});
    }
    return json;
}

// The page size is not among the keys `field` writes, so evidence read back has its default
// `pageSize`.
ProposalEvidence evidenceOf(const QJsonObject& json)
{
    ProposalEvidence evidence;
    evidence.label = json.value(QStringLiteral("etiqueta")).toString();
    // A missing page reads as 1 and so becomes index 0; the clamp keeps a written 0 or a negative
    // number from giving a negative index.
    evidence.page = std::max(json.value(QStringLiteral("pagina")).toInt(1) - 1, 0);
    evidence.confidence = static_cast<float>(json.value(QStringLiteral("confianza")).toDouble());
    const QJsonArray box = json.value(QStringLiteral("caja")).toArray();
    if (box.size() == 4) {
        evidence.box =
            QRect(box.at(0).toInt(), box.at(1).toInt(), box.at(2).toInt(), box.at(3).toInt());
    }
    return evidence;
}

} // namespace

QJsonObject proposalsJson(const ReadingProposals& proposals)
{
    QJsonObject json;
    if (proposals.tipo) {
        json.insert(QStringLiteral("tipo"), field(*proposals.tipo, proposals.tipoEvidence));
    }
    if (proposals.numero) {
        json.insert(QStringLiteral("numero"), field(*proposals.numero, proposals.numeroEvidence));
    }
    if (proposals.fecha) {
        json.insert(QStringLiteral("fecha"),
                    field(proposals.fecha->toString(Qt::ISODate), proposals.fechaEvidence));
    }
    if (proposals.pais) {
        json.insert(QStringLiteral("pais"), field(*proposals.pais, proposals.paisEvidence));
    }
    return json;
}

ReadingProposals proposalsFromJson(const QJsonObject& json)
{
    ReadingProposals proposals;
    // An absent member gives an empty object, whose "valor" is undefined and fails the type checks
    // below, so the proposal stays unset.
    const auto member = [&json](const char* name) {
        return json.value(QLatin1String(name)).toObject();
    };
    if (const QJsonObject tipo = member("tipo"); tipo.value(QStringLiteral("valor")).isDouble()) {
        proposals.tipo = tipo.value(QStringLiteral("valor")).toInt();
        proposals.tipoEvidence = evidenceOf(tipo);
    }
    if (const QJsonObject numero = member("numero");
        numero.value(QStringLiteral("valor")).isString()) {
        proposals.numero = numero.value(QStringLiteral("valor")).toString();
        proposals.numeroEvidence = evidenceOf(numero);
    }
    if (const QJsonObject fecha = member("fecha");
        fecha.value(QStringLiteral("valor")).isString()) {
        const QDate date =
            QDate::fromString(fecha.value(QStringLiteral("valor")).toString(), Qt::ISODate);
        // Text of the right type may still name no real day: "2024-02-30" gives an invalid date,
        // and both the date and its evidence are dropped.
        if (date.isValid()) {
            proposals.fecha = date;
            proposals.fechaEvidence = evidenceOf(fecha);
        }
    }
    if (const QJsonObject pais = member("pais"); pais.value(QStringLiteral("valor")).isDouble()) {
        proposals.pais = pais.value(QStringLiteral("valor")).toInt();
        proposals.paisEvidence = evidenceOf(pais);
    }
    return proposals;
}

QJsonObject pageWordsJson(const PageWords& words)
{
    QJsonArray all;
    for (const ReadWord& word : words.words) {
        all.append(QJsonArray{word.text, word.box.x(), word.box.y(), word.box.width(),
                              word.box.height(), word.block, word.line, word.confidence});
    }
    return {{QStringLiteral("ancho"), words.size.width()},
            {QStringLiteral("alto"), words.size.height()},
            {QStringLiteral("ppp"), words.dpi},
            {QStringLiteral("palabras"), all}};
}

PageWords pageWordsFromJson(const QJsonObject& json)
{
    PageWords words;
    words.size = QSize(json.value(QStringLiteral("ancho")).toInt(),
                       json.value(QStringLiteral("alto")).toInt());
    // Without "ppp" the resolution keeps the default that `PageWords` starts with.
    words.dpi = json.value(QStringLiteral("ppp")).toInt(words.dpi);
    constexpr qsizetype kParts = 8;
    for (const auto& value : json.value(QStringLiteral("palabras")).toArray()) {
        const QJsonArray word = value.toArray();
        // A word with another number of cells, or without text first, is skipped alone and the
        // rest are kept. Numeric cells are not checked: one of another type reads as 0.
        if (word.size() != kParts || !word.at(0).isString()) {
            continue;
        }
        words.words.push_back({.text = word.at(0).toString(),
                               .box = QRect(word.at(1).toInt(), word.at(2).toInt(),
                                            word.at(3).toInt(), word.at(4).toInt()),
                               .block = word.at(5).toInt(),
                               .line = word.at(6).toInt(),
                               .confidence = static_cast<float>(word.at(7).toDouble())});
    }
    return words;
}

} // namespace tramidoc
