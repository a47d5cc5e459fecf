#pragma once

#include "signing/openssl_handles.h"
#include "signing/personal_store.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tramidoc {

// The names of one party of a certificate, subject or issuer.
struct TCertData {
    QString CommonName;
    QString FullName;
    QString Country;
    QString Email;
    QString Locality;
    QString Organization;
    QString OrganizationUnit;
    QString State;
    QString SerialNumber;
    QString SerialNumberDec;
    QString UniqueID;
};

// One certificate of the personal store with the data the system shows and stores about it:
// validity, subject and issuer, serial number, the declarant's RUT.
class TX509Certificate {
public:
    TX509Certificate();
    explicit TX509Certificate(PersonalStore store);

    // Holds the last certificate in store order whose common name is exactly `CommonName` and
    // that has not expired. False when none qualifies; what was held then stays.
    bool LoadByCommonName(const QString& CommonName);
    // The sorted common names for a drop-down list: with `vigentes` only those valid three hours
    // from now, with `Pk` only those with a usable private key.
    [[nodiscard]] QStringList cargo_combo_certificados(bool vigentes, bool Pk) const;
    // Fills the descriptive data from the held certificate.
    void cargo_datos();
    // Holds one store entry and fills its data (listing the whole store).
    void hold(const StoreEntry& entry);
    // Whether that version of that file is the one held, key and all.
    [[nodiscard]] bool holds(const StoreCertificate& entry) const;

    [[nodiscard]] bool isLoaded() const { return cert_ != nullptr; }
    [[nodiscard]] X509* certificate() const { return cert_.get(); }
    // Empty when the store file has no private key.
    [[nodiscard]] EVP_PKEY* privateKey() const { return key_.get(); }
    [[nodiscard]] const PersonalStore& store() const { return store_; }

    [[nodiscard]] const QDateTime& ValidFrom() const { return FValidFrom; }
    [[nodiscard]] const QDateTime& ValidTo() const { return FValidTo; }
    [[nodiscard]] bool IsExpired() const { return FIsExpired; }
    [[nodiscard]] bool Revoked() const { return FRevoked; }
    [[nodiscard]] const TCertData& Subject() const { return FSubjectData; }
    [[nodiscard]] const TCertData& Issuer() const { return FIssuerData; }
    [[nodiscard]] bool TrustedRoot() const { return FTrustedRoot; }
    [[nodiscard]] const QString& Version() const { return FVersion; }
    [[nodiscard]] const QString& SerialNumber() const { return FSerialNumber; }
    [[nodiscard]] const QString& SerialNumberDec() const { return FSerialNumberDec; }
    [[nodiscard]] const QString& Rut() const { return FRut; }

    // The serial number's bytes as the certificate stores them, in upper-case hexadecimal.
    static QString serialHex(const X509* cert);
    // A big-endian hexadecimal text in decimal, of any length; "0" when every digit is zero.
    static QString hexToDecimal(const QString& hex);
    static QDateTime notBefore(const X509* cert);
    static QDateTime notAfter(const X509* cert);

private:
    PersonalStore store_;
    X509Ptr cert_;
    EvpPkeyPtr key_;
    QString friendlyName_;
    QString heldFile_;
    FileStamp heldStamp_;

    QDateTime FValidFrom;
    QDateTime FValidTo;
    bool FIsExpired = false;
    bool FRevoked = false;
    TCertData FSubjectData;
    TCertData FIssuerData;
    bool FTrustedRoot = false;
    QString FVersion;
    QString FSerialNumber;
    QString FSerialNumberDec;
    QString FRut;
};

} // namespace tramidoc
