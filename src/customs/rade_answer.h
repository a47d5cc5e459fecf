#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tramidoc {

// The answer text of a SOAP envelope: the text inside the body's first child's first child (the
// return value of the operation). "error" when the envelope is not XML, "NO BODY" when it has no
// body, empty when the body has no return value.
// `motivo` (may be null) receives the parser's reason when the result is "error".
QString extraigo_cuerpo_soap(const QString& respuesta, QString* motivo = nullptr);

// The answer document of the RADE operation "Add", read by the names of its root's children. A
// missing element leaves its text empty and its flag off.
struct RespuestaRade {
    // Not empty when the text is not an XML document: why, readable.
    QString error;
    QString ErrorId;
    QString ErrorDsc;
    QString Imagen;
    QString Hash;
    bool tieneErrorId = false;
    bool tieneErrorDsc = false;
    bool tieneImagen = false;
    bool tieneHash = false;

    [[nodiscard]] bool esXml() const { return error.isEmpty(); }
    // "ErrorId" as a whole number; nullopt when missing or not a number.
    [[nodiscard]] std::optional<int> codigoError() const;
    // Read as XML, "ErrorId" 0.
    [[nodiscard]] bool aceptada() const { return esXml() && codigoError() == 0; }
    // The names of the missing elements, in the order above.
    [[nodiscard]] QStringList faltantes() const;
};

RespuestaRade leo_respuesta_rade(const QString& texto);

} // namespace tramidoc
