// Image benchmarks. Run alone for the memory figure:
//   bench_images --benchmark_filter=import500
//
// 1. The black-and-white threshold for scanned documents, on generated A4 pages at 200 dpi
//    (text, a table, faint stamp text; clean, shaded, stained and coloured paper; scanner blur
//    and noise) against the ink they were drawn with: pixel F-measure, recall of the faint text,
//    stray ink per megapixel away from any stroke, Group 4 bytes.
// 2. A 20-page PDF and a 20-page colour TIFF imported to a stored Group 4 document, beside
//    Ghostscript's tiffg4 device at 200 dpi and ImageMagick with a threshold and Group 4; a
//    scanned PDF's legibility; the whole `tramidocctl import` command beside the peers' (set
//    TRAMIDOCCTL_BEFORE to an earlier build's tramidocctl to run it too).
// 3. Peak memory of a 500-page import.
//
// Decision (December 2026, Release build, 2 cores): Sauvola, k 0.2, window 31 at 200 dpi.
//
//   method              paper         F     faint  stray/MP  G4 bytes  ms/page
//   otsu                clean        0.83   0.83        0     53 k       9
//   otsu                shaded       0.27   1.00   290 k     153 k       9
//   otsu                stained      0.72   0.85    12 k      66 k       9
//   fixed 128           shaded       0.47   0.95   113 k     157 k      10
//   fixed 128           clean        0.86   0.06        0     43 k      10
//   dither (Qt default) coloured     0.21   0.58   284 k    1.37 M      25
//   sauvola w15 k0.2    shaded       0.85   0.71        9     56 k      19
//   sauvola w31 k0.2    clean        0.80   0.78        0     52 k      19
//   sauvola w31 k0.2    shaded       0.82   0.72       11     55 k      19
//   sauvola w31 k0.2    stained      0.80   0.78        0     52 k      19
//   sauvola w31 k0.2    coloured     0.83   0.72        0     56 k      19
//   sauvola w31 k0.34   shaded       0.89   0.34        0     51 k      19
//
// A global threshold (Otsu, or a fixed one) blackens shaded or stained paper (a third of a
// shaded page turns to ink, tripling the Group 4 size) or loses faint stamps on clean paper;
// dithering multiplies the size by ten to twenty-five. Sauvola keeps every paper white at
// about the size of a clean page; k 0.34 draws strokes closer but drops most faint stamps, and
// a 15-pixel window hollows large bold type, so 31 pixels (4 mm) and k 0.2.
//
// Imports to a stored Group 4 document, one run (December 2026, Release build, 2 cores shared
// with other builds, load 2 to 2.6; wall and processor time per page, bytes per page):
//   20-page PDF, as it was (one thread):  37 to 73 ms wall, 52 to 55 ms CPU, 53 KB
//   20-page PDF, pages on both cores:     25 to 38 ms wall, 47 ms CPU, 53 KB, F 0.791, faint 0.894
//                                         (the same pixels as before, so the same legibility)
//   gs tiffg4 -r200:                      16 to 20 ms wall, 16 to 18 ms CPU, 99 KB
//   gs gray + convert -threshold 50%:     110 ms, 52 KB
//   20-page colour TIFF: this program 74 to 78 ms, 54 KB; convert -threshold 50% 164 ms, 76 KB
//   500-page PDF: peak resident memory 359 MB (307 MB on one thread; the pages stay in memory
//                 as 1-bit rasters).
// Poppler's anti-aliased rendering alone takes 24 ms of CPU a page, more than all of gs, and
// rendering text without anti-aliasing loses legibility (F 0.769, faint 0.877): on two free
// cores the import stays about 1.4 times Ghostscript's whole command. Poppler's QPainter
// backend renders in 33 ms of CPU at the same legibility but is, by Poppler's own account, not
// the tested one.
//
// Pages without raster images straight to one bit (January 2027, Release build, 2 cores): Splash
// in 8-bit gray over a transparent page, text anti-aliased, drawing not, each pixel composed over
// white and ink below 192; pages naming a picture keep the gray render and Sauvola.
//   text PDF, legibility      F      faint      scanned PDF (4 papers)   F      faint
//   gray + Sauvola (before)   0.791  0.894      before                   0.776  0.698
//   no anti-aliasing, < 192   0.769  0.877      after (the same pixels)  0.776  0.698
//   text anti-aliased, < 170  0.817  0.812
//   text anti-aliased, < 192  0.797  0.915
//   text anti-aliased, < 210  0.782  0.957
//   whole `tramidocctl import` of the 20-page PDF against gs tiffg4 -r200, taskset to 2 cores:
//   before 359 ms wall, 31.0 ms CPU a page, 53 KB; after 206 ms, 18.0 ms, 53 KB; gs 238 ms,
//   11.8 ms, 99 KB.
// The 20-page colour TIFF, whole command, same run conditions: 1,055 ms when decoded, reduced and
// handed on one page after the other through libtiff's RGBA path; 745 ms with the pages reduced
// on every core; 639 ms with RGB strips decoded straight; 501 ms with the pages decoded on every
// core too (the same pixels and bytes throughout); convert -threshold 50%: 1,975 ms.
// With the clean-up rules of a new installation on, medians of three runs of five (January 2027,
// taskset to 2 cores): the 20-page PDF 227 ms wall and 21.0 ms CPU a page, then 219 ms and
// 20.2 ms once Leptonica's new rasters are written before they are read (gs 227 ms, 11.3 ms);
// the colour TIFF 507 ms against convert's 1,961 ms.

#include "capture/file_capture.h"
#include "capture/import_rules.h"
#include "raster/binarization.h"
#include "raster/tiff_codec.h"
#include "run_benchmarks.h"
#include "support/isolated_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>
#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

using namespace tramidoc;

namespace {

constexpr int kWidth = 1654;
constexpr int kHeight = 2339;

struct TestPage {
    QImage scanned; // what the scanner gives, 8-bit gray
    QImage ink;     // 255 where ink was drawn
    QImage faint;   // 255 where the faint stamp was drawn
};

const char* const kScenarios[] = {"limpio", "sombreado", "mancha", "papel-color"};

// `stampColor`, when given, draws the faint stamp faint on the page itself (the PDF).
void drawDocument(QPainter& p, QPainter& faint, int seed, const QColor& stampColor = {})
{
    QRandomGenerator rng(static_cast<quint32>(seed));
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QPoint(140, 220), QStringLiteral("FACTURA COMERCIAL Nº 0001-00012345"));
    QFont body(QStringLiteral("DejaVu Serif"));
    body.setPixelSize(28); // about 10 points at 200 dpi
    p.setFont(body);
    const QString words = QStringLiteral(
        "mercaderia despacho importe aduana origen transporte cantidad unitario total peso neto "
        "bruto bultos embarque puerto destino factura proforma certificado conocimiento");
    const QStringList list = words.split(u' ');
    for (int line = 0; line < 34; ++line) {
        QString text;
        while (text.size() < 80) {
            text += list[static_cast<int>(rng.bounded(list.size()))] + QLatin1Char(' ');
            text += QString::number(rng.bounded(10000)) + QLatin1Char(' ');
        }
        p.drawText(QPoint(140, 330 + line * 42), text);
    }
    // A table with thin rules.
    p.setPen(QPen(Qt::black, 2));
    for (int f = 0; f <= 8; ++f) {
        p.drawLine(140, 1800 + f * 50, 1510, 1800 + f * 50);
    }
    for (int c = 0; c <= 4; ++c) {
        p.drawLine(140 + c * 342, 1800, 140 + c * 342, 2200);
    }
    for (int f = 0; f < 8; ++f) {
        for (int c = 0; c < 4; ++c) {
            p.drawText(QPoint(160 + c * 342, 1836 + f * 50),
                       QString::number(rng.bounded(100000)) + QStringLiteral(".00"));
        }
    }
    // A faint stamp.
    QFont stamp(QStringLiteral("DejaVu Sans"));
    stamp.setPixelSize(40);
    faint.setFont(stamp);
    if (stampColor.isValid()) {
        faint.setPen(stampColor);
    }
    faint.drawText(QPoint(900, 1700), QStringLiteral("RECIBIDO ADUANA"));
}

// The ink and faint-stamp masks of document `seed`, without a scanned page.
TestPage drawnMasks(int seed)
{
    TestPage r;
    r.ink = QImage(kWidth, kHeight, QImage::Format_Grayscale8);
    r.ink.fill(0);
    r.faint = QImage(kWidth, kHeight, QImage::Format_Grayscale8);
    r.faint.fill(0);
    QPainter p(&r.ink);
    p.setPen(Qt::white);
    QPainter t(&r.faint);
    t.setPen(Qt::white);
    drawDocument(p, t, seed);
    return r;
}

TestPage generate(int scenario)
{
    TestPage r = drawnMasks(7);
    r.scanned = QImage(kWidth, kHeight, QImage::Format_Grayscale8);
    QRandomGenerator rng(11);
    for (int y = 0; y < kHeight; ++y) {
        const uchar* ink = r.ink.constScanLine(y);
        const uchar* faint = r.faint.constScanLine(y);
        uchar* out = r.scanned.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const double u = static_cast<double>(x) / kWidth;
            const double v = static_cast<double>(y) / kHeight;
            double paper = 242;
            if (scenario == 1) { // light falling off towards a bound edge and the bottom
                paper = 242 - 120 * std::pow(u, 1.6) - 30 * v;
            } else if (scenario == 2) { // a coffee stain across the text
                const double d = std::hypot((u - 0.45) / 0.25, (v - 0.3) / 0.12);
                paper = 242 - 85 * std::exp(-d * d * 1.5);
            } else if (scenario == 3) { // coloured paper, uneven
                paper = 175 - 20 * u;
            }
            double value = paper;
            value = value - 0.4 * paper * faint[x] / 255.0; // faint: 40 % darker than its paper
            value = value - (value - 35) * ink[x] / 255.0;
            out[x] = static_cast<uchar>(value);
        }
    }
    // Scanner blur and sensor noise.
    QImage blurred = r.scanned.copy();
    for (int y = 1; y < kHeight - 1; ++y) {
        uchar* out = blurred.scanLine(y);
        for (int x = 1; x < kWidth - 1; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const uchar* row = r.scanned.constScanLine(y + dy);
                sum += row[x - 1] + 2 * row[x] + row[x + 1];
            }
            const double noise =
                (rng.generateDouble() + rng.generateDouble() + rng.generateDouble() - 1.5) * 14;
            out[x] = static_cast<uchar>(std::clamp(sum / 12.0 + noise, 0.0, 255.0));
        }
    }
    r.scanned = blurred;
    return r;
}

// `make(key)`, made once: a page takes a good part of a second to draw.
const TestPage& remembered(std::map<int, TestPage>& cache, int key, TestPage (*make)(int))
{
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, make(key)).first;
    }
    return it->second;
}

const TestPage& page(int scenario)
{
    static std::map<int, TestPage> cache;
    return remembered(cache, scenario, generate);
}

// Black pixels against what was drawn: the F-measure of the ink (either layer) and the recall of
// the faint stamp where no other ink covers it.
struct InkScore {
    double tp = 0;
    double fp = 0;
    double fn = 0;
    double faintTotal = 0;
    double faintFound = 0;

    void count(bool black, bool ink, bool faint)
    {
        if (faint && !ink) {
            ++faintTotal;
            faintFound += black ? 1 : 0;
        }
        const bool drawn = ink || faint;
        tp += black && drawn ? 1 : 0;
        fp += black && !drawn ? 1 : 0;
        fn += !black && drawn ? 1 : 0;
    }

    void report(benchmark::State& state) const
    {
        state.counters["F"] = 2 * tp / (2 * tp + fp + fn);
        state.counters["faint_recall"] = faintTotal > 0 ? faintFound / faintTotal : 0;
    }
};

struct Method {
    const char* name;
    std::function<QImage(const QImage&)> apply;
};

const std::vector<Method>& methods()
{
    static const std::vector<Method> list{
        {"otsu", [](const QImage& g) { return binarization::otsu(g); }},
        {"sauvola-w15-k0.2", [](const QImage& g) { return binarization::sauvola(g, 15, 0.2); }},
        {"sauvola-w31-k0.2", [](const QImage& g) { return binarization::sauvola(g, 31, 0.2); }},
        {"sauvola-w51-k0.2", [](const QImage& g) { return binarization::sauvola(g, 51, 0.2); }},
        {"sauvola-w31-k0.34", [](const QImage& g) { return binarization::sauvola(g, 31, 0.34); }},
        {"sauvola-w51-k0.34", [](const QImage& g) { return binarization::sauvola(g, 51, 0.34); }},
        {"fixed-128",
         [](const QImage& g) {
             return normalizeRaster(g.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
         }},
        {"dither",
         [](const QImage& g) {
             return normalizeRaster(g.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither));
         }},
        {"program", [](const QImage& g) { return binarization::toBlackAndWhite(g); }},
    };
    return list;
}

void threshold(benchmark::State& state)
{
    const auto& method = methods()[static_cast<std::size_t>(state.range(0))];
    const int scenario = static_cast<int>(state.range(1));
    const TestPage& p = page(scenario);
    QImage mono;
    for (auto _ : state) {
        mono = method.apply(p.scanned);
        benchmark::DoNotOptimize(mono.constBits());
    }
    // Stray ink: black pixels not within 2 pixels of drawn ink (stroke edges blur).
    InkScore score;
    double far = 0;
    for (int y = 2; y < kHeight - 2; ++y) {
        for (int x = 2; x < kWidth - 2; ++x) {
            const bool black = mono.pixelIndex(x, y) == 1;
            const bool ink = p.ink.constScanLine(y)[x] > 127;
            const bool faint = p.faint.constScanLine(y)[x] > 127;
            score.count(black, ink, faint);
            if (black && !ink && !faint) {
                bool near = false;
                for (int dy = -2; dy <= 2 && !near; ++dy) {
                    for (int dx = -2; dx <= 2 && !near; ++dx) {
                        near = p.ink.constScanLine(y + dy)[x + dx] > 127 ||
                               p.faint.constScanLine(y + dy)[x + dx] > 127;
                    }
                }
                far += near ? 0 : 1;
            }
        }
    }
    TPaginasImagen single;
    TPaginaImagen& pg = single.add();
    pg.setImage(mono);
    pg.Params.DpiX = pg.Params.DpiY = 200;
    score.report(state);
    state.counters["stray_per_MP"] = far / (kWidth * kHeight / 1e6);
    state.counters["g4_bytes"] = static_cast<double>(tiff::writeGroup4(single).size());
    state.SetLabel(std::string(method.name) + "/" + kScenarios[scenario]);
}

void thresholdArgs(benchmark::internal::Benchmark* b)
{
    for (int m = 0; m < static_cast<int>(methods().size()); ++m) {
        for (int e = 0; e < 4; ++e) {
            b->Args({m, e});
        }
    }
}
BENCHMARK(threshold)->Apply(thresholdArgs)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- imports side by side ------------------------------------------------------------------

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// 40 % darker than white paper, as the faint stamps of the scanned pages.
const QColor kFaintOnWhite(153, 153, 153);

// A PDF of A4 pages at 200 dpi in the benchmarks' folder, written once: `draw` paints page i.
QString writtenPdf(const QString& name, int pages, const std::function<void(QPainter&, int)>& draw)
{
    const QString path = folder().filePath(name);
    if (QFile::exists(path)) {
        return path;
    }
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(200);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) {
            pdf.newPage();
        }
        draw(p, i);
    }
    return path;
}

QString pdfOfPages(int pages)
{
    return writtenPdf(QStringLiteral("doc%1.pdf").arg(pages), pages, [](QPainter& p, int i) {
        p.fillRect(QRect(0, 0, kWidth, 300), QColor(220, 230, 245));
        p.setPen(Qt::black);
        QPainter& faint = p;
        drawDocument(p, faint, i, kFaintOnWhite);
    });
}

QString tiffColor20()
{
    const QString path = folder().filePath(QStringLiteral("color20.tif"));
    if (QFile::exists(path)) {
        return path;
    }
    TPaginasImagen pages;
    for (int i = 0; i < 20; ++i) {
        QImage color(kWidth, kHeight, QImage::Format_RGB888);
        const QImage& gray = page(i % 4).scanned;
        for (int y = 0; y < kHeight; ++y) {
            const uchar* g = gray.constScanLine(y);
            uchar* c = color.scanLine(y);
            for (int x = 0; x < kWidth; ++x) { // a warm paper tint
                c[3 * x] = g[x];
                c[3 * x + 1] = static_cast<uchar>(g[x] * 0.96);
                c[3 * x + 2] = static_cast<uchar>(g[x] * 0.85);
            }
        }
        TPaginaImagen& pg = pages.add();
        pg.setImage(color);
        pg.Params.DpiX = pg.Params.DpiY = 200;
        pg.Params.Compression = compression::kLzw;
    }
    tiff::writePreservingDepth(pages, path);
    return path;
}

// Processor seconds of this process (every thread) or of its finished children: on a shared
// machine the wall time says how long a person waits, this says what the work costs.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What every import reports: processor time, size and wall time per page.
void reportPages(benchmark::State& state, double cpu, int pages, double bytes)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_s_per_page"] = runs > 0 && pages > 0 ? cpu / runs / pages : 0;
    state.counters["pages"] = pages;
    state.counters["bytes_per_page"] = pages > 0 ? bytes / pages : 0;
    state.counters["s_per_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs `import` and writes its pages as Group 4 at every iteration; the last pages read.
template <typename Import> TPaginasImagen timeImport(benchmark::State& state, Import import)
{
    qint64 bytes = 0;
    TPaginasImagen pages;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        pages = import();
        bytes = tiff::writeGroup4(pages).size();
    }
    reportPages(state, cpuSeconds(RUSAGE_SELF) - cpuBefore, pages.count(),
                static_cast<double>(bytes));
    return pages;
}

// What was drawn on page `seed` of the PDF, as the ink masks of the scanned pages.
const TestPage& pdfInk(int seed)
{
    static std::map<int, TestPage> cache;
    return remembered(cache, seed, drawnMasks);
}

// Pixel F-measure and faint-stamp recall of imported PDF pages against what was drawn.
void pdfLegibility(benchmark::State& state, const TPaginasImagen& pages,
                   const std::function<const TestPage&(int)>& drawnOn = pdfInk)
{
    InkScore score;
    int seed = 0;
    for (const TPaginaImagen& pg : pages) {
        const TestPage& drawn = drawnOn(seed++);
        const QImage image = pg.image();
        const int width = std::min(kWidth, image.width());
        const int height = std::min(kHeight, image.height());
        for (int y = 0; y < height; ++y) {
            const uchar* ink = drawn.ink.constScanLine(y);
            const uchar* faint = drawn.faint.constScanLine(y);
            const uchar* mono = image.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                const bool black = (mono[x >> 3] >> (7 - (x & 7)) & 1) != 0;
                score.count(black, ink[x] > 127, faint[x] > 127);
            }
        }
    }
    score.report(state);
}

// The PDF import as it was before pages were read in parallel: one thread, one document, and
// Sauvola weighing every pixel.
TPaginasImagen importPdfAsBefore(const QString& file)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    TPaginasImagen pages;
    for (int i = 0; i < document->numPages(); ++i) {
        const QImage image = document->page(i)->renderToImage(200, 200);
        TPaginaImagen& pg = pages.add();
        pg.setImage(binarization::sauvola(binarization::toGray(image), 31, 0.2));
        pg.Params.DpiX = pg.Params.DpiY = 200;
    }
    return pages;
}

// A scanned PDF: the four scanned pages (each paper), as pictures filling A4 pages.
QString pdfOfScans()
{
    return writtenPdf(QStringLiteral("scans.pdf"), 4, [](QPainter& p, int i) {
        p.drawImage(QRect(0, 0, kWidth, kHeight), page(i).scanned);
    });
}

const TestPage& scanInk(int number)
{
    return page(number % 4);
}

void importScannedPdfBefore(benchmark::State& state)
{
    const QString file = pdfOfScans();
    pdfLegibility(state, timeImport(state, [&] { return importPdfAsBefore(file); }), scanInk);
}

void importPdf20Before(benchmark::State& state)
{
    const QString file = pdfOfPages(20);
    pdfLegibility(state, timeImport(state, [&] { return importPdfAsBefore(file); }));
}

TPaginasImagen importOurs(benchmark::State& state, const QString& file)
{
    return timeImport(state, [&] {
        TPaginasImagen pages;
        cargar_de_archivo(pages, file, true, ImportRules{2, 1}, nullptr);
        return pages;
    });
}

void runPeer(benchmark::State& state, const QString& shell, const QString& out, int pages)
{
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        QFile::remove(out);
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell});
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
    reportPages(state, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore, pages,
                static_cast<double>(QFileInfo(out).size()));
}

void importPdf20(benchmark::State& state)
{
    pdfLegibility(state, importOurs(state, pdfOfPages(20)));
}
void importScannedPdf(benchmark::State& state)
{
    pdfLegibility(state, importOurs(state, pdfOfScans()), scanInk);
}
void importTiff20(benchmark::State& state)
{
    importOurs(state, tiffColor20());
}

void gsTiffg4Pdf20(benchmark::State& state)
{
    const QString out = folder().filePath(QStringLiteral("gs.tif"));
    runPeer(state,
            QStringLiteral("gs -q -dNOPAUSE -dBATCH -sDEVICE=tiffg4 -r200 -sOutputFile=%1 %2")
                .arg(out, pdfOfPages(20)),
            out, 20);
}

// ImageMagick may not read PDF here (its policy); Ghostscript renders gray for it.
void magickPdf20(benchmark::State& state)
{
    const QString out = folder().filePath(QStringLiteral("im-pdf.tif"));
    const QString pgm = folder().filePath(QStringLiteral("p%03d.pgm"));
    runPeer(state,
            QStringLiteral("gs -q -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r200 -sOutputFile=") + pgm +
                QLatin1Char(' ') + pdfOfPages(20) + QStringLiteral(" && convert ") +
                folder().filePath(QStringLiteral("p*.pgm")) +
                QStringLiteral(" -threshold 50% -compress Group4 ") + out,
            out, 20);
}

void magickTiff20(benchmark::State& state)
{
    const QString out = folder().filePath(QStringLiteral("im-tif.tif"));
    runPeer(state,
            QStringLiteral("convert ") + tiffColor20() +
                QStringLiteral(" -colorspace Gray -threshold 50% -compress Group4 ") + out,
            out, 20);
}

BENCHMARK(importPdf20Before)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(importPdf20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(importScannedPdfBefore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(importScannedPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(gsTiffg4Pdf20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(magickPdf20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(importTiff20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(magickTiff20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// --- whole commands ------------------------------------------------------------------------

// A fresh embedded default of the command line's own (black and white, 200 dpi), made once.
test::IsolatedEnvironment& installation()
{
    static std::unique_ptr<test::IsolatedEnvironment> env;
    if (!env) {
        env = std::make_unique<test::IsolatedEnvironment>();
        env->setVariable("ODBCINI", QFile::encodeName(env->path(QStringLiteral("odbc.ini"))));
        env->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        QProcess init;
        init.start(QStringLiteral(TRAMIDOCCTL_EXE), {QStringLiteral("init")});
        init.waitForFinished(-1);
    }
    return *env;
}

// The command line of this build (argument 0) or, for argument 1, the one TRAMIDOCCTL_BEFORE
// names: an earlier build, run beside it on the same installation.
QString tramidocctl(benchmark::State& state)
{
    if (state.range(0) == 0) {
        return QStringLiteral(TRAMIDOCCTL_EXE);
    }
    return QFile::decodeName(qgetenv("TRAMIDOCCTL_BEFORE"));
}

// `tramidocctl import` of `file` as a whole process, every run a new document; bytes per page of
// the last one stored.
void ctlImport(benchmark::State& state, const QString& file, int pages)
{
    const QString program = tramidocctl(state);
    if (program.isEmpty()) {
        state.SkipWithError("TRAMIDOCCTL_BEFORE names no earlier build");
        return;
    }
    const test::IsolatedEnvironment& env = installation();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        QProcess p;
        p.start(program,
                {QStringLiteral("import"), file, QStringLiteral("--tipo"), QStringLiteral("1"),
                 QStringLiteral("--numero"), QStringLiteral("F-1"), QStringLiteral("--fecha"),
                 QStringLiteral("15/03/2024"), QStringLiteral("--pais"), QStringLiteral("858"),
                 QStringLiteral("--duplicado")});
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
    const QDir stored(env.path(QStringLiteral("data/tramidoc/imagenes")));
    const QFileInfoList files = stored.entryInfoList(QDir::Files, QDir::Time);
    reportPages(state, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore, pages,
                files.isEmpty() ? 0.0 : static_cast<double>(files.first().size()));
}

void ctlImportPdf20(benchmark::State& state)
{
    ctlImport(state, pdfOfPages(20), 20);
}
void ctlImportTiff20(benchmark::State& state)
{
    ctlImport(state, tiffColor20(), 20);
}
BENCHMARK(ctlImportPdf20)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(gsTiffg4Pdf20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ctlImportTiff20)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(magickTiff20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void import500(benchmark::State& state)
{
    const QString pdf = pdfOfPages(500);
    for (auto _ : state) {
        TPaginasImagen pages;
        cargar_de_archivo(pages, pdf, true, ImportRules{2, 1}, nullptr);
        benchmark::DoNotOptimize(tiff::writeGroup4(pages).size());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(import500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    tramidoc::bench::drawOffscreenByDefault();
    QGuiApplication app(argc, argv);
    // Reading consults the settings (the pixel budget): defaults, never the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder().filePath(QStringLiteral("config"))));
    return tramidoc::bench::runBenchmarks(argc, argv);
}
