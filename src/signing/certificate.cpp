/*
 * Finds a certificate by common name in the personal store, holds it with its key, and works out
 * the fields the program shows and sends. Searching goes through the store's listing, and only the
 * chosen file is opened for its key. The file name and stamp kept with the held certificate let a
 * later search for the same one skip that opening. The derived fields are rebuilt together
 * whenever a certificate is taken or found again, so they belong to the one held.
 */
#include "signing/certificate.h"

#include "common/clock.h"
#include "common/error.h"
#include "signing/distinguished_name.h"

#include <QSet>

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/err.h>

#include <algorithm>
#include <ctime>

namespace tramidoc {

namespace {

// The drop-down list counts a certificate as current three hours ahead of now.
constexpr qint64 kListMarginSecs = 3LL * 60 * 60;

// A missing or unreadable time gives an invalid QDateTime, which callers must test for. The tm
// fields count years from 1900 and months from 0, so 124 and 0 become January 2024. The time is
// read as UTC and returned in local time.
QDateTime fromAsn1(const ASN1_TIME* time)
{
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
        return {};
    }
    const QDateTime utc(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                        QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
    return utc.toLocalTime();
}

QString commonName(const X509* cert)
{
    return nameAttribute(X509_get_subject_name(cert), NID_commonName);
}

// Leaves FullName, SerialNumber and UniqueID alone, as they do not come from the same name
// attributes; `cargo_datos` sets those it needs afterwards.
void fillParty(TCertData& data, const X509_NAME* name)
{
    data.CommonName = nameAttribute(name, NID_commonName);
    data.Country = nameAttribute(name, NID_countryName);
    data.Email = nameAttribute(name, NID_pkcs9_emailAddress);
    data.Locality = nameAttribute(name, NID_localityName);
    data.Organization = nameAttribute(name, NID_organizationName);
    data.OrganizationUnit = nameAttribute(name, NID_organizationalUnitName);
    data.State = nameAttribute(name, NID_stateOrProvinceName);
}

} // namespace

TX509Certificate::TX509Certificate() = default;

TX509Certificate::TX509Certificate(PersonalStore store) : store_(std::move(store))
{
}

// Answers true once a matching certificate is held. On false nothing has been replaced: a
// certificate held before the call is still held.
bool TX509Certificate::LoadByCommonName(const QString& CommonName)
{
    const QDateTime now = Clock::now();
    QSet<QString> unusable;
    bool indexChecked = false;
    // Each pass holds a certificate, or sets aside a file that does not open, or finds the
    // index stale; so it ends.
    for (;;) {
        // A list of this pass's own, so `kept` stays valid when the index is forgotten further
        // down.
        const std::vector<StoreCertificate> listed = store_.certificates().found;
        const StoreCertificate* kept = nullptr;
        for (const StoreCertificate& candidate : listed) {
            if (unusable.contains(candidate.file) ||
                commonName(candidate.certificate.get()) != CommonName) {
                continue;
            }
            const QDateTime validTo = notAfter(candidate.certificate.get());
            // An unreadable end date rules the certificate out, and one that ends exactly now
            // already counts as expired.
            if (!validTo.isValid() || now >= validTo) {
                continue;
            }
            // No early stop: the last valid match in store order wins.
            kept = &candidate;
        }
        if (kept == nullptr) {
            return false;
        }
        // The same certificate from an unchanged file is held already, so its key is not opened
        // again; only the fields are refreshed.
        if (holds(*kept)) {
            cargo_datos();
            return true;
        }
        // Only the chosen file is decrypted.
        Refusable<StoreEntry> entry = refuse(QString());
        try {
            entry = store_.open(kept->file);
        } catch (const Error&) { // the lookup tells nothing: an unreadable file is set aside
        }
        if (entry && X509_cmp(entry->certificate.get(), kept->certificate.get()) == 0) {
            hold(*entry);
            return true;
        }
        // The index is reread once per call; a second mismatch sets the file aside, as does a file
        // that does not open. If files A and B both match and B, the later one, cannot be opened,
        // B is set aside and the next pass picks A.
        if (entry && !indexChecked) {
            // The file holds another certificate than its index entry said: read them all.
            store_.forgetIndex();
            indexChecked = true;
        } else {
            unusable.insert(kept->file);
        }
    }
}

QStringList TX509Certificate::cargo_combo_certificados(bool vigentes, bool Pk) const
{
    // Both ends of the validity are compared with this moment. At 10:00 it is 13:00, so a
    // certificate ending at 12:00 is left out and one starting at 12:30 is listed.
    // `LoadByCommonName` compares with the present time instead.
    const QDateTime reference = Clock::now().addSecs(kListMarginSecs);
    QStringList names;
    for (const StoreCertificate& entry : store_.certificates().found) {
        if (vigentes) {
            const QDateTime from = notBefore(entry.certificate.get());
            const QDateTime to = notAfter(entry.certificate.get());
            if (!from.isValid() || !to.isValid() || from > reference || reference > to) {
                continue;
            }
        }
        // With `Pk`, entries whose key the store does not mark as usable are left out. Names are
        // not made unique, so two certificates of one name give two equal items.
        if (Pk && !entry.keyUsable) {
            continue;
        }
        names.append(commonName(entry.certificate.get()));
    }
    // Case is ignored first and then decides ties, so names that differ only in case keep a fixed
    // order: "Ana" comes before "ana".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// The file and stamp are kept for `holds` to compare. The fields are filled last because they are
// read from the certificate and friendly name stored just before.
void TX509Certificate::hold(const StoreEntry& entry)
{
    cert_ = share(entry.certificate.get());
    key_ = share(entry.privateKey.get());
    friendlyName_ = entry.friendlyName;
    heldFile_ = entry.file;
    heldStamp_ = entry.stamp;
    cargo_datos();
}

// All three must agree: a changed stamp or another certificate under the same file name makes the
// search open the file again.
bool TX509Certificate::holds(const StoreCertificate& entry) const
{
    return cert_ && heldFile_ == entry.file && heldStamp_ == entry.stamp &&
           X509_cmp(cert_.get(), entry.certificate.get()) == 0;
}

// Everything is emptied first, so a field the new certificate lacks does not keep the previous
// one's value, and without a certificate all stay empty.
void TX509Certificate::cargo_datos()
{
    FSubjectData = {};
    FIssuerData = {};
    FValidFrom = {};
    FValidTo = {};
    FSerialNumber.clear();
    FSerialNumberDec.clear();
    FRut.clear();
    if (!cert_) {
        return;
    }
    X509* cert = cert_.get();
    FValidFrom = notBefore(cert);
    FValidTo = notAfter(cert);

    const X509_NAME* subject = X509_get_subject_name(cert);
    fillParty(FSubjectData, subject);
    FSubjectData.FullName = friendlyName_;

    FSerialNumber = serialHex(cert);
    FSubjectData.SerialNumber = FSerialNumber;
    FSerialNumberDec = hexToDecimal(FSerialNumber);

    // The tax number is the 12 characters after the first mark: "/SN=RUC123456789012/CN=X" gives
    // "123456789012". Without the mark FRut stays empty.
    const QString subjectText = distinguishedNameText(subject);
    const QLatin1StringView rucMark("/SN=RUC");
    const qsizetype at = subjectText.indexOf(rucMark);
    if (at >= 0) {
        FRut = subjectText.mid(at + rucMark.size(), 12);
    }

    const X509_NAME* issuer = X509_get_issuer_name(cert);
    fillParty(FIssuerData, issuer);
    FIssuerData.FullName = FIssuerData.CommonName;
    FIssuerData.UniqueID = reverseCommaForm(distinguishedNameText(issuer));
}

QString TX509Certificate::serialHex(const X509* cert)
{
    // The DER content of the INTEGER keeps the leading zero byte a positive serial with its
    // high bit set carries; OpenSSL's own value drops it.
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    // The first call only measures and the second writes. `out` is a separate pointer because the
    // second call moves it past the bytes written.
    const int length = i2d_ASN1_INTEGER(serial, nullptr);
    if (length <= 0) {
        return {};
    }
    QByteArray der(length, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    i2d_ASN1_INTEGER(serial, &out);
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    long contentLength = 0;
    int tag = 0;
    int tagClass = 0;
    // Steps `cursor` over the tag and length, leaving it at the content: the bytes 02 02 00 8F
    // give "008F". Bit 0x80 in the result means the header could not be read, and the queued
    // OpenSSL error is cleared so that a later call does not find it.
    if ((ASN1_get_object(&cursor, &contentLength, &tag, &tagClass, length) & 0x80) != 0) {
        ERR_clear_error();
        return {};
    }
    const QByteArray content(reinterpret_cast<const char*>(cursor),
                             static_cast<qsizetype>(contentLength));
    return QString::fromLatin1(content.toHex().toUpper());
}

// Leading zeros do not change the value: "008F" gives "143". Text that cannot be converted gives
// an empty string.
QString TX509Certificate::hexToDecimal(const QString& hex)
{
    if (hex.isEmpty()) {
        return {};
    }
    // Must start as null, which makes BN_hex2bn allocate the number. Both the number and the
    // decimal text belong to this function, and each has its own release call below.
    BIGNUM* number = nullptr;
    const QByteArray digits = hex.toLatin1();
    if (BN_hex2bn(&number, digits.constData()) == 0) {
        return {};
    }
    char* text = BN_bn2dec(number);
    QString decimal = QString::fromLatin1(text);
    OPENSSL_free(text);
    BN_free(number);
    return decimal;
}

QDateTime TX509Certificate::notBefore(const X509* cert)
{
    return fromAsn1(X509_get0_notBefore(cert));
}

QDateTime TX509Certificate::notAfter(const X509* cert)
{
    return fromAsn1(X509_get0_notAfter(cert));
}

} // namespace tramidoc
