#pragma once

#include "common/refusal.h"

#include <QString>

#include <vector>

namespace tramidoc {

// One reference of an accepted item: its name and value.
struct DnaReference {
    QString Codigo;
    QString Valor;
};

// One answer item of the relay's DAERespuesta.
struct DnaAnswerItem {
    QString Tipo;
    QString Codigo;
    QString Descripcion;
    QString Ayuda;
    bool hasReferencias = false;
    std::vector<DnaReference> Referencias;

    [[nodiscard]] bool accepted() const { return Codigo == QLatin1String("IM00"); }
    // The value of the last reference named NUMERODEIMAGEN (any case); empty when none.
    [[nodiscard]] QString imageNumber() const;
};

// The relay's DAERespuesta, read by the names of its elements.
struct DnaAnswer {
    bool hasRespuestas = false;
    std::vector<DnaAnswerItem> items;
};

// Refused, with the parser's reason, when the text is not an XML document.
Refusable<DnaAnswer> readDnaAnswer(const QString& text);

} // namespace tramidoc
