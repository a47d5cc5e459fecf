/*
 * Writes X.509 names as text and picks single attributes out of them. distinguishedNameText and
 * nameAttribute both read values through entryValue, so an attribute reads the same either way.
 * reverseCommaForm works on the finished text alone and needs no certificate.
 */
#include "signing/distinguished_name.h"

#include "common/text_routines.h"

#include <QStringList>

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <array>
#include <utility>

namespace tramidoc {

namespace {

QString shortName(const ASN1_OBJECT* object)
{
    // These names differ from OpenSSL's own short names, where SN is the surname; here SN is the
    // serial number and S the surname. The size must match the rows: a spare row would hold NID 0,
    // which is NID_undef, and so catch every identifier OpenSSL does not know.
    static const std::array<std::pair<int, const char*>, 14> kShortNames{{
        {NID_countryName, "C"},
        {NID_stateOrProvinceName, "ST"},
        {NID_localityName, "L"},
        {NID_organizationName, "O"},
        {NID_organizationalUnitName, "OU"},
        {NID_commonName, "CN"},
        {NID_name, "N"},
        {NID_givenName, "G"},
        {NID_surname, "S"},
        {NID_initials, "I"},
        {NID_title, "T"},
        {NID_pkcs9_emailAddress, "E"},
        {NID_serialNumber, "SN"},
        {NID_domainComponent, "DC"},
    }};
    const int nid = OBJ_obj2nid(object);
    for (const auto& [known, text] : kShortNames) {
        if (known == nid) {
            return QString::fromLatin1(text);
        }
    }
    char dotted[128] = {};
    OBJ_obj2txt(dotted, sizeof dotted, object, 1);
    return QString::fromLatin1(dotted);
}

QString entryValue(const X509_NAME_ENTRY* entry)
{
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
    unsigned char* utf8 = nullptr;
    // On success OpenSSL allocates the buffer, which must go back through OPENSSL_free; a negative
    // length means there is none to free.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) {
        // A type without a text form: its bytes as they are.
        return QString::fromLatin1(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                                   ASN1_STRING_length(data));
    }
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return value;
}

} // namespace

QString distinguishedNameText(const X509_NAME* name)
{
    QString text;
    if (name == nullptr) {
        return text;
    }
    const int count = X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        text += QLatin1Char('/') + shortName(X509_NAME_ENTRY_get_object(entry)) + QLatin1Char('=') +
                entryValue(entry);
    }
    return text;
}

QString nameAttribute(const X509_NAME* name, int nid)
{
    if (name == nullptr) {
        return {};
    }
    // The search starts after the given index, so -1 includes the first entry.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) {
        return {};
    }
    return entryValue(X509_NAME_get_entry(name, index));
}

QString reverseCommaForm(const QString& nameText)
{
    QString rest = nameText;
    // Only one slash goes, and a text without a leading slash is taken as well.
    if (rest.startsWith(QLatin1Char('/'))) {
        rest.remove(0, 1);
    }
    const QStringList pieces = splitOutsideQuotes(rest, QLatin1Char('/'));
    QStringList reversed(pieces.crbegin(), pieces.crend());
    return reversed.join(QLatin1Char(','));
}

} // namespace tramidoc
