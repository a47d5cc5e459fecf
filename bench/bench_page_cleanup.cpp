// The clean-up rules of import ("Enderezar paginas", "Quitar paginas en blanco", "Limpiar bordes
// y manchas") beside unpaper on the same pages: the invoice of the suites printed to PDF,
// rendered as the import renders it, fed crooked by -7 to +7 degrees on a black lid with sensor
// noise and dust, and thresholded by the import's colour rule. Per page: processor time of the
// three rules together (this thread) and of unpaper's whole run (its child process, reading and
// writing a PBM of half a megabyte included), and the skew left on the page afterwards by the
// projection profile of the suites.
//
//   bench_page_cleanup --benchmark_counters_tabular=true
//
// Budget: the three rules at most 15 ms of processor time per A4 page at 200 dpi; unpaper's
// skew found at most as well, in at least twice our time.
//
// January 2027, Release build, a shared 15-core machine (load 5 to 8); a scan of 1893 x 2579
// pixels (A4 and 1.5 cm of lid round it), processor ms per page and degrees of skew left:
//
//   fed          ours ms  left    unpaper ms  left    unpaper on the gray scan ms  left
//   -7.0           6.0    0.03       1001     1.39                          1210   0.03
//   -5.0           5.3    0.04       1022     2.07                          1228   0.03
//   -3.0           4.7    0.03        981     2.10                          1242   0.03
//   -1.0           3.8    0.04        998     1.00                          1204   1.00
//    0.0           3.3    0.03        972     0.03                          1194   0.03
//    0.5           3.6    0.05       1006     0.50                          1270   0.50
//    2.0           4.3    0.03       1020     2.01                          1241   2.00
//    4.0           4.9    0.03       1019     1.38                          1262   0.03
//    6.0           5.7    0.03       1007     1.20                          1251   0.03
//    7.0           6.2    0.03        988     1.40                          1258   0.03
//   blank page     4.0    (proposed)  842                                   1049
//
// (0.03 is what the measure reads on the sheet fed straight.) On the 1-bit page the import
// gives, unpaper finds no mask (the lid thresholds into noise) and turns nothing; on the gray
// scan it straightens from 3 degrees up but leaves 0.5 to 2 degrees as they are. The three rules
// cost 3 to 6 ms a page, most of it finding the pieces (border, specks) and turning the page.

#include "capture/file_capture.h"
#include "capture/import_rules.h"
#include "cleanup/capture_cleanup.h"
#include "run_benchmarks.h"
#include "support/page_measures.h"
#include "support/pdf_pages.h"
#include "support/scanned_sheets.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <map>

using namespace tramidoc;

namespace {

const double kAngles[] = {-7, -5, -3, -1, 0, 0.5, 2, 4, 6, 7};

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

const QImage& invoiceSheet()
{
    static const QImage sheet = [] {
        const QString pdf = test::writeInvoicePdf(folder().filePath(QStringLiteral("factura.pdf")));
        TPaginasImagen pages;
        cargar_de_archivo(pages, pdf, false, {}, nullptr);
        return pages.get_item(0).image().convertToFormat(QImage::Format_Grayscale8);
    }();
    return sheet;
}

// Scenario `index` as the scanner gives it, in gray.
const QImage& grayScan(int index)
{
    static std::map<int, QImage> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        it = cache
                 .emplace(index, index < 0
                                     ? test::scannedSheet(test::whiteSheet(), 0, 5)
                                     : test::scannedSheet(invoiceSheet(), kAngles[index], index))
                 .first;
    }
    return it->second;
}

// Scenario `index` after the colour rule: a 1-bit page at 200 dpi.
const TPaginaImagen& crookedPage(int index)
{
    static std::map<int, TPaginaImagen> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        TPaginaImagen page;
        page.setImage(grayScan(index));
        page.Params.DpiX = 200;
        page.Params.DpiY = 200;
        applyImportRules(page, ImportRules{.tratamiento_color = 2});
        it = cache.emplace(index, std::move(page)).first;
    }
    return it->second;
}

void label(benchmark::State& state, int index)
{
    state.SetLabel(index < 0 ? std::string("blank")
                             : std::to_string(kAngles[index]).substr(0, 4) + " deg");
}

void ours(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    const TPaginaImagen& crooked = crookedPage(index);
    const CleanupRules all{.enderezar = true, .quitar_blancas = true, .limpiar = true};
    TPaginaImagen page;
    double cpu = 0;
    for (auto _ : state) {
        page = crooked;
        const double before = cpuSeconds(RUSAGE_THREAD);
        cleanUpPage(page, all);
        cpu += cpuSeconds(RUSAGE_THREAD) - before;
    }
    label(state, index);
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
    state.counters["skew_left"] = index < 0 ? 0 : std::abs(test::profileSkew(page.image()));
    state.counters["blank"] = page.blank == BlankPage::Proposed ? 1 : 0;
}

// unpaper on `in`, written by `write`, its result read back as a 1-bit page.
template <typename Write>
void runUnpaper(benchmark::State& state, int index, const QString& in, Write write)
{
    const QString out = folder().filePath(QStringLiteral("out%1.pbm").arg(index + 1));
    write(in);
    double cpu = 0;
    for (auto _ : state) {
        QFile::remove(out);
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        QProcess p;
        // Its default filters (black border, noise, blur, gray) and deskew, over our range.
        p.start(QStringLiteral("unpaper"),
                {QStringLiteral("--overwrite"), QStringLiteral("--deskew-scan-range"),
                 QStringLiteral("7.5"), in, out});
        p.waitForFinished(-1);
        cpu += cpuSeconds(RUSAGE_CHILDREN) - before;
        if (p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
    label(state, index);
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
    QImage result(out);
    result = normalizeRaster(result.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    state.counters["skew_left"] = index < 0 ? 0 : std::abs(test::profileSkew(result));
}

// On the same 1-bit pages as ours.
void unpaper(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    runUnpaper(state, index, folder().filePath(QStringLiteral("in%1.pbm").arg(index + 1)),
               [index](const QString& in) { crookedPage(index).image().save(in, "PBM"); });
}

// On the gray scan, unpaper's own thresholds and filters from the start: its best case.
void unpaperGray(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    runUnpaper(state, index, folder().filePath(QStringLiteral("in%1.pgm").arg(index + 1)),
               [index](const QString& in) { grayScan(index).save(in, "PGM"); });
}

void scenarios(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < static_cast<int>(std::size(kAngles)); ++i) {
        b->Arg(i);
    }
    b->Arg(-1);
}

BENCHMARK(ours)->Apply(scenarios)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(unpaper)->Apply(scenarios)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(unpaperGray)->Apply(scenarios)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    tramidoc::bench::drawOffscreenByDefault();
    QGuiApplication app(argc, argv);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder().filePath(QStringLiteral("config"))));
    return tramidoc::bench::runBenchmarks(argc, argv);
}
