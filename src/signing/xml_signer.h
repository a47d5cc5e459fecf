#pragma once

#include "signing/certificate.h"
#include "signing/openssl_handles.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tramidoc {

// Gives an XML document the one enveloped XML-DSig signature every document sent to customs
// carries, and wraps a signed document in the RADE envelope.
class TX509Signer {
public:
    TX509Signer() = default;

    // Takes the certificate to sign with (its own references: the certificate object may change
    // afterwards). With `IncludeX509Cert` the signature carries the certificate, with
    // `IncludeIssuerSerial` its issuer and serial number.
    void AssignX509Certificate(const TX509Certificate& Certificate, bool IncludeX509Cert,
                               bool IncludeIssuerSerial);

    // Stored only; they do not change the signature.
    void setAddX509Certificate(bool value) { FAddX509Certificate = value; }
    [[nodiscard]] bool AddX509Certificate() const { return FAddX509Certificate; }
    void setAddRSAKeyValue(bool value) { FAddRSAKeyValue = value; }
    [[nodiscard]] bool AddRSAKeyValue() const { return FAddRSAKeyValue; }

    // Signs the document and gives its text, without declaration and trimmed; every character
    // is within ISO-8859-1 (others are character references), so `toLatin1` is the body to send.
    // The signature is verified before it is given. Throws Error for a document that is not
    // well-formed, no certificate, no usable private key or a signature that does not verify.
    QString SignXml(const QString& xml);
    // The same for a document as bytes in the encoding its declaration names (UTF-8 without one).
    QString signDocument(const QByteArray& document);

    // The RADE service's SOAP envelope around `source`, inserted as it is.
    static QString create_ENV_RADE(const QString& source);

private:
    QString signText(const QByteArray& bytes, const char* encoding);
    void warnIfExpiring() const;

    X509Ptr cert_;
    EvpPkeyPtr key_;
    QString commonName_;
    QDateTime validTo_;
    bool includeCert_ = true;
    bool includeIssuerSerial_ = false;
    bool FAddX509Certificate = false;
    bool FAddRSAKeyValue = false;
};

} // namespace tramidoc
