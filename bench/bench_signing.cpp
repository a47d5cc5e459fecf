/*
 * Times two operations on certificates made on the spot: signing an XML document of a chosen
 * number of items, and finding a certificate by common name in a folder of PKCS#12 files. Each
 * benchmark first fills a temporary folder, which goes away when the benchmark returns. The
 * signing run loads and assigns its certificate before the loop, so only SignXml is timed, while
 * the lookup run repeats the search in each iteration.
 */
#include "signing/certificate.h"
#include "signing/personal_store.h"
#include "signing/xml_signer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

namespace {

// A store folder with `count` self-signed certificates named "Firmante N", one key for all.
QString makeStore(const QTemporaryDir& dir, int count)
{
    static tramidoc::EvpPkeyPtr key(EVP_RSA_gen(2048));
    const QString folder = dir.filePath(QStringLiteral("certificados"));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        tramidoc::X509Ptr cert(X509_new());
        // X.509 versions count from zero, so 2 means version 3.
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), i + 1);
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 365);
        X509_NAME* name = X509_get_subject_name(cert.get());
        const QByteArray cn = QStringLiteral("Firmante %1").arg(i).toUtf8();
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1,
                                   0);
        // Subject and issuer are the same name, which with its own key makes the certificate
        // self-signed. Names, dates and key must all be set before X509_sign, since the signature
        // covers them.
        X509_set_issuer_name(cert.get(), name);
        X509_set_pubkey(cert.get(), key.get());
        X509_sign(cert.get(), key.get(), EVP_sha256());
        PKCS12* p12 = PKCS12_create("", nullptr, key.get(), cert.get(), nullptr, 0, 0, 0, 0, 0);
        unsigned char* der = nullptr;
        const int size = i2d_PKCS12(p12, &der);
        // The number is padded to four digits, so i = 7 gives 0007.p12 and name order is also
        // creation order.
        QFile file(QDir(folder).filePath(QStringLiteral("%1.p12").arg(i, 4, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(der), size);
        OPENSSL_free(der);
        PKCS12_free(p12);
    }
    return folder;
}

QString document(int lines)
{
    QString xml = QStringLiteral("<DAE-RADE><Cabecera><Numero>1</Numero></Cabecera>");
    for (int i = 0; i < lines; ++i) {
        xml += QStringLiteral("<Item n=\"%1\"><Desc>Factura Ñandú &amp; Cía</Desc></Item>").arg(i);
    }
    return xml + QStringLiteral("</DAE-RADE>");
}

// Every document of a batch is signed (and verified) here.
void signDocument(benchmark::State& state)
{
    const QTemporaryDir dir;
    tramidoc::TX509Certificate certificate(tramidoc::PersonalStore(makeStore(dir, 1)));
    certificate.LoadByCommonName(QStringLiteral("Firmante 0"));
    tramidoc::TX509Signer signer;
    signer.AssignX509Certificate(certificate, true, false);
    const QString xml = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(signer.SignXml(xml));
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(signDocument)->Arg(10)->Arg(1000);

// The submission looks the certificate up for each image: the whole store is read each time.
void loadByCommonName(benchmark::State& state)
{
    const QTemporaryDir dir;
    const int count = static_cast<int>(state.range(0));
    tramidoc::TX509Certificate certificate(tramidoc::PersonalStore(makeStore(dir, count)));
    // The last certificate made: with a count of 20 this is "Firmante 19", stored in 0019.p12.
    const QString wanted = QStringLiteral("Firmante %1").arg(count - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(certificate.LoadByCommonName(wanted));
    }
}
BENCHMARK(loadByCommonName)->Arg(1)->Arg(20);

} // namespace

BENCHMARK_MAIN();
