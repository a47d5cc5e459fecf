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

#include "images/capture_cleanup.h"
#include "images/file_capture.h"
#include "images/transforms.h"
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
        return pages.get_item(0).Img.convertToFormat(QImage::Format_Grayscale8);
    }();
    return sheet;
}

// Scenario `index` after the colour rule: a 1-bit page at 200 dpi.
const TPaginaImagen& crookedPage(int index)
{
    static std::map<int, TPaginaImagen> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        TPaginaImagen page;
        page.Img = index < 0 ? test::scannedSheet(test::whiteSheet(), 0, 5)
                             : test::scannedSheet(invoiceSheet(), kAngles[index], index);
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
    state.counters["skew_left"] = index < 0 ? 0 : std::abs(test::profileSkew(page.Img));
    state.counters["blank"] = page.blank == BlankPage::Proposed ? 1 : 0;
}

void unpaper(benchmark::State& state)
{
    const int index = static_cast<int>(state.range(0));
    const QString in = folder().filePath(QStringLiteral("in%1.pbm").arg(index + 1));
    const QString out = folder().filePath(QStringLiteral("out%1.pbm").arg(index + 1));
    crookedPage(index).Img.save(in, "PBM");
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
    result = normalizeRaster(result.convertToFormat(QImage::Format_Mono));
    state.counters["skew_left"] = index < 0 ? 0 : std::abs(test::profileSkew(result));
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder().filePath(QStringLiteral("config"))));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
