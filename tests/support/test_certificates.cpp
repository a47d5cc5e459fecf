/*
 * Builds X.509 certificates and PKCS#12 bundles in memory with OpenSSL, and calls the openssl and
 * xmlsec1 commands for what is to be made or checked by a separate program. The recipe form of
 * make does the real work; the common-name form and signingIdentity only fill in its values.
 * Certificates are signed with the key that pkcs12 and legacyPkcs12 bundle, so a certificate from
 * make always matches it. Failures in building a certificate or a bundle mostly end the run
 * through qFatal instead of reaching the caller.
 */
#include "support/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>

namespace tramidoc::test {

namespace {

// Splits "/C=UY/O=Pruebas/CN=Ana" into three parts and adds them in that order. A value cannot
// hold a slash, because the split would cut it there. The caller owns the result and frees it.
X509_NAME* nameFrom(const QString& text)
{
    X509_NAME* name = X509_NAME_new();
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Only the first equals sign separates: "CN=a=b" gives the field CN and the value "a=b".
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QByteArray field = part.left(eq).toUtf8();
        const QByteArray value = part.mid(eq + 1).toUtf8();
        // The -1 and 0 append each field as a new component at the end, which keeps the order of
        // the text.
        if (X509_NAME_add_entry_by_txt(name, field.constData(), MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.constData()),
                                       static_cast<int>(value.size()), -1, 0) != 1) {
            qFatal("bad name field %s", field.constData());
        }
    }
    return name;
}

void setTime(ASN1_TIME* field, const QDateTime& moment)
{
    ASN1_TIME_set(field, static_cast<time_t>(moment.toSecsSinceEpoch()));
}

} // namespace

EVP_PKEY* TestCertificates::key()
{
    // Made on the first call and kept until the process ends. Callers borrow the pointer and must
    // not free it.
    static EvpPkeyPtr shared(EVP_RSA_gen(2048));
    return shared.get();
}

X509Ptr TestCertificates::make(const CertificateRecipe& recipe)
{
    X509Ptr cert(X509_new());
    // X.509 counts versions from zero, so 2 stands for version 3.
    X509_set_version(cert.get(), 2);
    QByteArray serial = recipe.serial;
    if (serial.isEmpty()) {
        serial.resize(8);
        RAND_bytes(reinterpret_cast<unsigned char*>(serial.data()), 8);
        // Clears the top bit, so 0xE3 becomes 0x63: the DER integer then needs no extra zero byte
        // in front and stays within 8 bytes.
        serial[0] = static_cast<char>(serial[0] & 0x7F);
    }
    // Reads the bytes as an unsigned number, most significant first: 01 00 gives 256.
    BIGNUM* number = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.constData()),
                               static_cast<int>(serial.size()), nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
    BN_free(number);
    setTime(X509_getm_notBefore(cert.get()), recipe.notBefore);
    setTime(X509_getm_notAfter(cert.get()), recipe.notAfter);
    X509_NAME* subject = nameFrom(recipe.subject);
    // Another issuer changes only the name; the signature below still comes from the shared key.
    X509_NAME* issuer = nameFrom(recipe.issuer.isEmpty() ? recipe.subject : recipe.issuer);
    X509_set_subject_name(cert.get(), subject);
    X509_set_issuer_name(cert.get(), issuer);
    // The certificate took copies of both names, so these are still ours to free.
    X509_NAME_free(subject);
    X509_NAME_free(issuer);
    X509_set_pubkey(cert.get(), key());
    // Signing comes last because the signature covers every field set above; a later change would
    // invalidate it.
    if (X509_sign(cert.get(), key(), EVP_sha256()) <= 0) {
        qFatal("cannot sign the test certificate");
    }
    return cert;
}

X509Ptr TestCertificates::make(const QString& commonName)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The empty issuer and serial select a self-signed certificate with a random serial. Starting
    // a day ago makes it valid at once.
    return make({QStringLiteral("/C=UY/O=Pruebas/CN=") + commonName, QString(), QByteArray(),
                 now.addDays(-1), now.addDays(365)});
}

QByteArray TestCertificates::signingIdentity(const QString& commonName)
{
    return pkcs12(make(commonName).get(), true);
}

QByteArray TestCertificates::pkcs12(X509* cert, bool withKey, const QString& password,
                                    const QString& friendlyName)
{
    // A null password turns into an empty string here, not a null pointer.
    const QByteArray pass = password.toUtf8();
    const QByteArray name = friendlyName.toUtf8();
    // An empty name is passed as null, so the bundle carries no friendly name. The zeros leave
    // algorithms and iteration counts to OpenSSL's defaults.
    PKCS12* p12 = PKCS12_create(pass.constData(), name.isEmpty() ? nullptr : name.constData(),
                                withKey ? key() : nullptr, cert, nullptr, 0, 0, 0, 0, 0);
    if (p12 == nullptr) {
        qFatal("cannot make the PKCS#12 file");
    }
    unsigned char* der = nullptr;
    // With `der` null, OpenSSL allocates the buffer itself; the bytes are copied out before it is
    // freed.
    const int size = i2d_PKCS12(p12, &der);
    QByteArray out(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    PKCS12_free(p12);
    return out;
}

QByteArray TestCertificates::legacyPkcs12(X509* cert, const QString& password,
                                          const QString& workDir)
{
    const QDir dir(workDir);
    QFile certFile(dir.filePath(QStringLiteral("legacy-cert.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("legacy-key.pem")));
    certFile.open(QIODevice::WriteOnly);
    certFile.write(pem(cert));
    // Closed before the command starts, so that it finds the whole content on disk.
    certFile.close();
    keyFile.open(QIODevice::WriteOnly);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own memory, so it has to be written before BIO_free.
    keyFile.write(data, size);
    BIO_free(bio);
    keyFile.close();
    const QString out = dir.filePath(QStringLiteral("legacy.p12"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-legacy"),
                   QStringLiteral("-in"), certFile.fileName(), QStringLiteral("-inkey"),
                   keyFile.fileName(), QStringLiteral("-out"), out, QStringLiteral("-passout"),
                   QStringLiteral("pass:") + password});
    if (!openssl.waitForFinished(-1) || openssl.exitCode() != 0) {
        qFatal("openssl pkcs12 -export -legacy failed: %s",
               openssl.readAllStandardError().constData());
    }
    QFile result(out);
    result.open(QIODevice::ReadOnly);
    return result.readAll();
}

QByteArray TestCertificates::pem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    return out;
}

bool TestCertificates::toolVerifies(const QByteArray& signedText, X509* cert,
                                    const QString& workDir)
{
    const QDir dir(workDir);
    QFile pemFile(dir.filePath(QStringLiteral("tool-cert.pem")));
    QFile document(dir.filePath(QStringLiteral("tool-signed.xml")));
    if (!pemFile.open(QIODevice::WriteOnly) || !document.open(QIODevice::WriteOnly)) {
        qFatal("cannot write the files for xmlsec1");
    }
    pemFile.write(pem(cert));
    pemFile.close();
    // Without the declaration a parser would assume UTF-8 and misread a lone byte such as 0xF3.
    document.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + signedText);
    document.close();
    QProcess tool;
    // The XPath looks only at direct children of the root element and takes the last Signature
    // among them, so earlier signatures are not the ones checked.
    tool.start(QStringLiteral("xmlsec1"),
               {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), pemFile.fileName(),
                QStringLiteral("--node-xpath"),
                QStringLiteral("/*/*[local-name()='Signature' and "
                               "namespace-uri()='http://www.w3.org/2000/09/xmldsig#'][last()]"),
                document.fileName()});
    tool.waitForFinished(-1);
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace tramidoc::test
