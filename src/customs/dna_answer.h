#pragma once

#include <QString>

#include <vector>

namespace tramidoc {

// One reference of an accepted item: its name and value.
struct ReferenciaDna {
    QString Codigo;
    QString Valor;
};

// One answer item of the relay's DAERespuesta.
struct ItemRespuestaDna {
    QString Tipo;
    QString Codigo;
    QString Descripcion;
    QString Ayuda;
    bool tieneReferencias = false;
    std::vector<ReferenciaDna> Referencias;

    [[nodiscard]] bool aceptada() const { return Codigo == QLatin1String("IM00"); }
    // The value of the last reference named NUMERODEIMAGEN (any case); empty when none.
    [[nodiscard]] QString numeroDeImagen() const;
};

// The relay's DAERespuesta, read by the names of its elements.
struct RespuestaDna {
    // Not empty when the text is not an XML document: why, readable.
    QString error;
    bool tieneRespuestas = false;
    std::vector<ItemRespuestaDna> items;

    [[nodiscard]] bool esXml() const { return error.isEmpty(); }
};

RespuestaDna leo_respuesta_dna(const QString& texto);

} // namespace tramidoc
