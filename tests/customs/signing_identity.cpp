/*
 * Builds a self-signed RSA certificate in memory with OpenSSL and returns it, together with its
 * key, as the DER bytes of a PKCS#12 file.
 */
#include "signing_identity.h"

#include <QtGlobal>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace tramidoc::test {

QByteArray signingIdentity(const QString& commonName)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    if (key == nullptr || cert == nullptr) {
        qFatal("cannot make the signing identity");
    }
    // X.509 counts versions from zero, so 2 means version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 4242);
    X509_gmtime_adj(X509_getm_notBefore(cert), -86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), 365L * 86400);
    X509_NAME* name = X509_get_subject_name(cert);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // The issuer is a copy of the subject, so the common name has to be in place by now.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    // The signature covers the fields set above; a later change would invalidate it.
    X509_sign(cert, key, EVP_sha256());
    PKCS12* p12 = PKCS12_create("", nullptr, key, cert, nullptr, 0, 0, 0, 0, 0);
    if (p12 == nullptr) {
        qFatal("cannot make the PKCS#12 file");
    }
    // With a null pointer i2d_PKCS12 allocates the buffer itself, hence the OPENSSL_free once the
    // bytes are copied.
    unsigned char* der = nullptr;
    const int size = i2d_PKCS12(p12, &der);
    QByteArray out(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

} // namespace tramidoc::test
