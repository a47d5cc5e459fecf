#include "signing/certificate.h"
#include "signing/personal_store.h"
#include "support/test_certificates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using tramidoc::PersonalStore;
using tramidoc::TX509Certificate;
using tramidoc::test::TestCertificates;

// A store folder of `count` files without password, "Firmante 0" to "Firmante count-1".
QString makeStore(const QTemporaryDir& dir, int count)
{
    const QString folder = dir.filePath(QStringLiteral("certificados"));
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("%1.p12").arg(i, 4, 10, QLatin1Char('0'))));
        file.open(QIODevice::WriteOnly);
        file.write(TestCertificates::signingIdentity(QStringLiteral("Firmante %1").arg(i)));
    }
    return folder;
}

QString lastName(int count)
{
    return QStringLiteral("Firmante %1").arg(count - 1);
}

// A batch looks the declarant's certificate up again for every image it signs.
void lookUpInBatch(benchmark::State& state)
{
    const QTemporaryDir dir;
    const int count = static_cast<int>(state.range(0));
    TX509Certificate certificate(PersonalStore(makeStore(dir, count)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(certificate.LoadByCommonName(lastName(count)));
    }
}
BENCHMARK(lookUpInBatch)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// Each run of the command line starts with a store object of its own.
void lookUpNewRun(benchmark::State& state)
{
    const QTemporaryDir dir;
    const int count = static_cast<int>(state.range(0));
    const QString folder = makeStore(dir, count);
    TX509Certificate(PersonalStore(folder)).LoadByCommonName(lastName(count));
    for (auto _ : state) {
        TX509Certificate certificate{PersonalStore(folder)};
        benchmark::DoNotOptimize(certificate.LoadByCommonName(lastName(count)));
    }
}
BENCHMARK(lookUpNewRun)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// A file of the store changed between two look-ups.
void lookUpAfterChange(benchmark::State& state)
{
    const QTemporaryDir dir;
    const int count = static_cast<int>(state.range(0));
    TX509Certificate certificate(PersonalStore(makeStore(dir, count)));
    QFile first(
        QDir(dir.filePath(QStringLiteral("certificados"))).filePath(QStringLiteral("0000.p12")));
    first.open(QIODevice::ReadWrite);
    QDateTime stamp = QDateTime::currentDateTime();
    for (auto _ : state) {
        stamp = stamp.addSecs(1);
        first.setFileTime(stamp, QFileDevice::FileModificationTime);
        benchmark::DoNotOptimize(certificate.LoadByCommonName(lastName(count)));
    }
}
BENCHMARK(lookUpAfterChange)->Arg(20)->Unit(benchmark::kMillisecond);

// The declarants dialog lists the current certificates with a usable key.
void listForDialog(benchmark::State& state)
{
    const QTemporaryDir dir;
    const int count = static_cast<int>(state.range(0));
    const QString folder = makeStore(dir, count);
    for (auto _ : state) {
        const TX509Certificate certificate{PersonalStore(folder)};
        benchmark::DoNotOptimize(certificate.cargo_combo_certificados(true, true));
    }
}
BENCHMARK(listForDialog)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
