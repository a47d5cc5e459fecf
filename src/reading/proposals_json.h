#pragma once

#include "reading/proposals.h"

#include <QJsonObject>

namespace tramidoc {

// The proposals with their evidence as scripts read them: one member a field found ("tipo",
// "numero", "fecha" as yyyy-MM-dd, "pais"), each {"valor", "etiqueta", "pagina" counted from 1,
// "caja": [x, y, ancho, alto] in the page's pixels, "confianza"}.
[[nodiscard]] QJsonObject proposalsJson(const ReadingProposals& proposals);
// The proposals `proposalsJson` wrote; what is missing or malformed is not proposed.
[[nodiscard]] ReadingProposals proposalsFromJson(const QJsonObject& json);

// A page's words as kept beside a reading: {"ancho", "alto", "ppp", "palabras": [[text, x, y,
// width, height, block, line, confidence]...]}.
[[nodiscard]] QJsonObject pageWordsJson(const PageWords& words);
[[nodiscard]] PageWords pageWordsFromJson(const QJsonObject& json);

} // namespace tramidoc
