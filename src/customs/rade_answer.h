#pragma once

#include "common/refusal.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tramidoc {

// The answer text of a SOAP envelope: the text inside the body's first child's first child (the
// return value of the operation). "error" when the envelope is not XML, "NO BODY" when it has no
// body, empty when the body has no return value.
QString extraigo_cuerpo_soap(const QString& answer);
// The same, refused with the parser's reason where `extraigo_cuerpo_soap` gives "error".
Refusable<QString> soapBody(const QString& answer);

// The answer document of the RADE operation "Add", read by the names of its root's children. A
// missing element leaves its text empty and its flag off.
struct RadeAnswer {
    QString ErrorId;
    QString ErrorDsc;
    QString Imagen;
    QString Hash;
    bool hasErrorId = false;
    bool hasErrorDsc = false;
    bool hasImagen = false;
    bool hasHash = false;

    // "ErrorId" as a whole number; nullopt when missing or not a number.
    [[nodiscard]] std::optional<int> errorCode() const;
    // "ErrorId" 0.
    [[nodiscard]] bool accepted() const { return errorCode() == 0; }
    // The names of the missing elements, in the order above.
    [[nodiscard]] QStringList missing() const;
    // The refusal of a text that is not XML, for the parser's `reason`.
    [[nodiscard]] static QString notXml(const QString& reason);
};

// Refused, with the parser's reason, when the text is not an XML document.
Refusable<RadeAnswer> readRadeAnswer(const QString& text);

} // namespace tramidoc
