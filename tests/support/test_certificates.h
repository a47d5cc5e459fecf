#pragma once

#include "signing/openssl_handles.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace tramidoc::test {

// What a test certificate looks like; names are "/K=V/K=V" texts with OpenSSL's field names.
struct CertificateRecipe {
    QString subject;
    QString issuer;    // empty: the subject (self-signed)
    QByteArray serial; // big-endian bytes; empty: random
    QDateTime notBefore;
    QDateTime notAfter;
};

// Makes certificates and PKCS#12 files at run time, all with one RSA 2048 key made once.
class TestCertificates {
public:
    static EVP_PKEY* key();
    static X509Ptr make(const CertificateRecipe& recipe);
    // A valid-for-a-year self-signed certificate named `commonName`.
    static X509Ptr make(const QString& commonName);
    // A declarant's signing identity: a PKCS#12 file without password holding the key and
    // `make(commonName)`.
    static QByteArray signingIdentity(const QString& commonName);
    // A PKCS#12 file's bytes; without `withKey` it carries only the certificate.
    static QByteArray pkcs12(X509* cert, bool withKey, const QString& password = QString(),
                             const QString& friendlyName = QString());
    // A PKCS#12 made by the `openssl pkcs12 -export -legacy` command (RC2-40 and 3DES).
    static QByteArray legacyPkcs12(X509* cert, const QString& password, const QString& workDir);
    static QByteArray pem(X509* cert);
    // Runs `xmlsec1 --verify` on an ISO-8859-1 signed text without declaration, trusting only
    // `cert`, on the signature appended last.
    static bool toolVerifies(const QByteArray& signedText, X509* cert, const QString& workDir);
};

} // namespace tramidoc::test
