// Scanning through the helper process beside SANE's own command line, in one run:
//   bench_scanner
//
// Twenty A4 pages from SANE's test backend (two batches of its ten-sheet feeder, black and
// white at 200 dpi, its grid picture): `escanear` through tramidocscan, and `scanimage --batch`
// with the same device and options writing PBM files.
//
// January 2027, Release build, one run on a shared 15-core machine (load 2.2), wall time for
// the twenty pages, median of three:
//   through the helper:    25.2 ms (8.7 ms of this process's CPU)   0.89 x scanimage
//   scanimage --batch:     28.4 ms
//   both held to 2 cores:  23.0 ms against 26.3 ms                  0.87 x
// The helper streams each page as it is read, so the program's side costs the copy into the
// page and the check of every frame against its parameters, not a wait.

#include "capture/scanner.h"
#include "run_benchmarks.h"
#include "support/sane_test_scanner.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace tramidoc;

constexpr int kBatches = 2;

void helperScan(benchmark::State& state)
{
    for (auto _ : state) {
        int pages = 0;
        for (int batch = 0; batch < kBatches; ++batch) {
            TPaginasImagen scanned;
            if (!escanear(QStringLiteral("test:0"), scanned)) {
                state.SkipWithError("the scan failed");
                return;
            }
            pages += scanned.count();
        }
        state.counters["pages"] = pages;
    }
}

void scanimageBatch(benchmark::State& state)
{
    const QTemporaryDir folder;
    for (auto _ : state) {
        for (int batch = 0; batch < kBatches; ++batch) {
            QProcess scanimage;
            scanimage.start(
                QStringLiteral("scanimage"),
                {QStringLiteral("-d"),
                 QStringLiteral("test:0"),
                 QStringLiteral("--source"),
                 QStringLiteral("Automatic Document Feeder"),
                 QStringLiteral("--mode"),
                 QStringLiteral("Gray"),
                 QStringLiteral("--depth"),
                 QStringLiteral("1"),
                 QStringLiteral("--resolution"),
                 QStringLiteral("200"),
                 QStringLiteral("-l"),
                 QStringLiteral("0"),
                 QStringLiteral("-t"),
                 QStringLiteral("0"),
                 QStringLiteral("-x"),
                 QStringLiteral("210"),
                 QStringLiteral("-y"),
                 QStringLiteral("297"),
                 QStringLiteral("--format=pnm"),
                 QStringLiteral("--batch=") + folder.filePath(QStringLiteral("p%d.pbm"))});
            if (!scanimage.waitForFinished(120000) || scanimage.exitCode() != 0) {
                state.SkipWithError("scanimage failed");
                return;
            }
        }
    }
}

BENCHMARK(helperScan)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scanimageBatch)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::useSaneTestScanner();
    if (qEnvironmentVariableIsEmpty("TRAMIDOC_SCAN_HELPER")) {
        qputenv("TRAMIDOC_SCAN_HELPER", TRAMIDOC_SCAN_HELPER_EXE);
    }
    return tramidoc::bench::runBenchmarks(argc, argv);
}
