// Image benchmarks. Run alone for the memory figure:
//   bench_images --benchmark_filter=import500
//
// 1. The black-and-white threshold for scanned documents, on generated A4 pages at 200 dpi
//    (text, a table, faint stamp text; clean, shaded, stained and coloured paper; scanner blur
//    and noise) against the ink they were drawn with: pixel F-measure, recall of the faint text,
//    stray ink per megapixel away from any stroke, Group 4 bytes.
// 2. A 20-page PDF and a 20-page colour TIFF imported to a stored Group 4 document, beside
//    Ghostscript's tiffg4 device at 200 dpi and ImageMagick with a threshold and Group 4.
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
// Imports to a stored Group 4 document (wall time per page on a busy 2-core machine, bytes per
// page):
//   20-page PDF:   this program 61 ms, 53 KB;  gs tiffg4 -r200 18 ms, 99 KB;
//                  gs gray + convert -threshold 50% 115 ms, 52 KB
//   20-page colour TIFF: this program 169 ms (74 ms of CPU), 54 KB;
//                  convert -threshold 50% 338 ms, 76 KB
//   500-page PDF: peak resident memory 307 MB (the pages stay in memory as 1-bit rasters).

#include "images/binarization.h"
#include "images/file_capture.h"
#include "images/tiff_codec.h"
#include "images/transforms.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <map>

using namespace tramidoc;

namespace {

constexpr int kAncho = 1654;
constexpr int kAlto = 2339;

struct PaginaPrueba {
    QImage escaneada; // what the scanner gives, 8-bit gray
    QImage tinta;     // 255 where ink was drawn
    QImage tenue;     // 255 where the faint stamp was drawn
};

const char* const kEscenarios[] = {"limpio", "sombreado", "mancha", "papel-color"};

void dibujarDocumento(QPainter& p, QPainter& tenue, int semilla)
{
    QRandomGenerator azar(static_cast<quint32>(semilla));
    QFont titulo(QStringLiteral("DejaVu Sans"));
    titulo.setPixelSize(46);
    titulo.setBold(true);
    p.setFont(titulo);
    p.drawText(QPoint(140, 220), QStringLiteral("FACTURA COMERCIAL Nº 0001-00012345"));
    QFont cuerpo(QStringLiteral("DejaVu Serif"));
    cuerpo.setPixelSize(28); // about 10 points at 200 dpi
    p.setFont(cuerpo);
    const QString palabras = QStringLiteral(
        "mercaderia despacho importe aduana origen transporte cantidad unitario total peso neto "
        "bruto bultos embarque puerto destino factura proforma certificado conocimiento");
    const QStringList lista = palabras.split(u' ');
    for (int linea = 0; linea < 34; ++linea) {
        QString texto;
        while (texto.size() < 80) {
            texto += lista[static_cast<int>(azar.bounded(lista.size()))] + QLatin1Char(' ');
            texto += QString::number(azar.bounded(10000)) + QLatin1Char(' ');
        }
        p.drawText(QPoint(140, 330 + linea * 42), texto);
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
                       QString::number(azar.bounded(100000)) + QStringLiteral(".00"));
        }
    }
    // A faint stamp.
    QFont sello(QStringLiteral("DejaVu Sans"));
    sello.setPixelSize(40);
    tenue.setFont(sello);
    tenue.drawText(QPoint(900, 1700), QStringLiteral("RECIBIDO ADUANA"));
}

PaginaPrueba generar(int escenario)
{
    PaginaPrueba r;
    r.tinta = QImage(kAncho, kAlto, QImage::Format_Grayscale8);
    r.tinta.fill(0);
    r.tenue = QImage(kAncho, kAlto, QImage::Format_Grayscale8);
    r.tenue.fill(0);
    {
        QPainter p(&r.tinta);
        p.setPen(Qt::white);
        QPainter t(&r.tenue);
        t.setPen(Qt::white);
        dibujarDocumento(p, t, 7);
    }
    r.escaneada = QImage(kAncho, kAlto, QImage::Format_Grayscale8);
    QRandomGenerator azar(11);
    for (int y = 0; y < kAlto; ++y) {
        const uchar* tinta = r.tinta.constScanLine(y);
        const uchar* tenue = r.tenue.constScanLine(y);
        uchar* salida = r.escaneada.scanLine(y);
        for (int x = 0; x < kAncho; ++x) {
            const double u = static_cast<double>(x) / kAncho;
            const double v = static_cast<double>(y) / kAlto;
            double papel = 242;
            if (escenario == 1) { // light falling off towards a bound edge and the bottom
                papel = 242 - 120 * std::pow(u, 1.6) - 30 * v;
            } else if (escenario == 2) { // a coffee stain across the text
                const double d = std::hypot((u - 0.45) / 0.25, (v - 0.3) / 0.12);
                papel = 242 - 85 * std::exp(-d * d * 1.5);
            } else if (escenario == 3) { // coloured paper, uneven
                papel = 175 - 20 * u;
            }
            double valor = papel;
            valor = valor - 0.4 * papel * tenue[x] / 255.0; // faint: 40 % darker than its paper
            valor = valor - (valor - 35) * tinta[x] / 255.0;
            salida[x] = static_cast<uchar>(valor);
        }
    }
    // Scanner blur and sensor noise.
    QImage borrosa = r.escaneada.copy();
    for (int y = 1; y < kAlto - 1; ++y) {
        uchar* salida = borrosa.scanLine(y);
        for (int x = 1; x < kAncho - 1; ++x) {
            int suma = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const uchar* fila = r.escaneada.constScanLine(y + dy);
                suma += fila[x - 1] + 2 * fila[x] + fila[x + 1];
            }
            const double ruido =
                (azar.generateDouble() + azar.generateDouble() + azar.generateDouble() - 1.5) * 14;
            salida[x] = static_cast<uchar>(std::clamp(suma / 12.0 + ruido, 0.0, 255.0));
        }
    }
    r.escaneada = borrosa;
    return r;
}

const PaginaPrueba& pagina(int escenario)
{
    static std::map<int, PaginaPrueba> cache;
    auto it = cache.find(escenario);
    if (it == cache.end()) {
        it = cache.emplace(escenario, generar(escenario)).first;
    }
    return it->second;
}

struct Metodo {
    const char* nombre;
    std::function<QImage(const QImage&)> aplicar;
};

const std::vector<Metodo>& metodos()
{
    static const std::vector<Metodo> lista{
        {"otsu", [](const QImage& g) { return binarizacion::otsu(g); }},
        {"sauvola-w15-k0.2", [](const QImage& g) { return binarizacion::sauvola(g, 15, 0.2); }},
        {"sauvola-w31-k0.2", [](const QImage& g) { return binarizacion::sauvola(g, 31, 0.2); }},
        {"sauvola-w51-k0.2", [](const QImage& g) { return binarizacion::sauvola(g, 51, 0.2); }},
        {"sauvola-w31-k0.34", [](const QImage& g) { return binarizacion::sauvola(g, 31, 0.34); }},
        {"sauvola-w51-k0.34", [](const QImage& g) { return binarizacion::sauvola(g, 51, 0.34); }},
        {"fixed-128",
         [](const QImage& g) {
             return normalizar_raster(g.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
         }},
        {"dither",
         [](const QImage& g) {
             return normalizar_raster(g.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither));
         }},
        {"program", [](const QImage& g) { return binarizacion::a_blanco_y_negro(g); }},
    };
    return lista;
}

void threshold(benchmark::State& state)
{
    const auto& metodo = metodos()[static_cast<std::size_t>(state.range(0))];
    const int escenario = static_cast<int>(state.range(1));
    const PaginaPrueba& p = pagina(escenario);
    QImage mono;
    for (auto _ : state) {
        mono = metodo.aplicar(p.escaneada);
        benchmark::DoNotOptimize(mono.constBits());
    }
    // Ink drawn = either layer; "near" = within 2 pixels of drawn ink (stroke edges blur).
    double tp = 0;
    double fp = 0;
    double fn = 0;
    double lejos = 0;
    double tenueTotal = 0;
    double tenueHallada = 0;
    for (int y = 2; y < kAlto - 2; ++y) {
        for (int x = 2; x < kAncho - 2; ++x) {
            const bool negro = mono.pixelIndex(x, y) == 1;
            const bool tinta =
                p.tinta.constScanLine(y)[x] > 127 || p.tenue.constScanLine(y)[x] > 127;
            if (p.tenue.constScanLine(y)[x] > 127 && p.tinta.constScanLine(y)[x] <= 127) {
                ++tenueTotal;
                tenueHallada += negro ? 1 : 0;
            }
            if (negro && tinta) {
                ++tp;
            } else if (negro) {
                ++fp;
                bool cerca = false;
                for (int dy = -2; dy <= 2 && !cerca; ++dy) {
                    for (int dx = -2; dx <= 2 && !cerca; ++dx) {
                        cerca = p.tinta.constScanLine(y + dy)[x + dx] > 127 ||
                                p.tenue.constScanLine(y + dy)[x + dx] > 127;
                    }
                }
                lejos += cerca ? 0 : 1;
            } else if (tinta) {
                ++fn;
            }
        }
    }
    TPaginasImagen una;
    TPaginaImagen& pg = una.add();
    pg.Img = mono;
    pg.Params.DpiX = pg.Params.DpiY = 200;
    state.counters["F"] = 2 * tp / (2 * tp + fp + fn);
    state.counters["faint_recall"] = tenueTotal > 0 ? tenueHallada / tenueTotal : 0;
    state.counters["stray_per_MP"] = lejos / (kAncho * kAlto / 1e6);
    state.counters["g4_bytes"] = static_cast<double>(tiff::escribir_g4(una).size());
    state.SetLabel(std::string(metodo.nombre) + "/" + kEscenarios[escenario]);
}

void thresholdArgs(benchmark::internal::Benchmark* b)
{
    for (int m = 0; m < static_cast<int>(metodos().size()); ++m) {
        for (int e = 0; e < 4; ++e) {
            b->Args({m, e});
        }
    }
}
BENCHMARK(threshold)->Apply(thresholdArgs)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- imports side by side ------------------------------------------------------------------

QTemporaryDir& carpeta()
{
    static QTemporaryDir dir;
    return dir;
}

QString pdfDePaginas(int paginas)
{
    const QString ruta = carpeta().filePath(QStringLiteral("doc%1.pdf").arg(paginas));
    if (QFile::exists(ruta)) {
        return ruta;
    }
    QPdfWriter pdf(ruta);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(200);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    for (int i = 0; i < paginas; ++i) {
        if (i > 0) {
            pdf.newPage();
        }
        p.fillRect(QRect(0, 0, kAncho, 300), QColor(220, 230, 245));
        p.setPen(Qt::black);
        QPainter& tenue = p;
        dibujarDocumento(p, tenue, i);
    }
    return ruta;
}

QString tiffColor20()
{
    const QString ruta = carpeta().filePath(QStringLiteral("color20.tif"));
    if (QFile::exists(ruta)) {
        return ruta;
    }
    TPaginasImagen paginas;
    for (int i = 0; i < 20; ++i) {
        QImage color(kAncho, kAlto, QImage::Format_RGB888);
        const QImage& gris = pagina(i % 4).escaneada;
        for (int y = 0; y < kAlto; ++y) {
            const uchar* g = gris.constScanLine(y);
            uchar* c = color.scanLine(y);
            for (int x = 0; x < kAncho; ++x) { // a warm paper tint
                c[3 * x] = g[x];
                c[3 * x + 1] = static_cast<uchar>(g[x] * 0.96);
                c[3 * x + 2] = static_cast<uchar>(g[x] * 0.85);
            }
        }
        TPaginaImagen& pg = paginas.add();
        pg.Img = color;
        pg.Params.DpiX = pg.Params.DpiY = 200;
        pg.Params.Compression = compresion::kLzw;
    }
    tiff::escribir_conservando(paginas, ruta);
    return ruta;
}

void importOurs(benchmark::State& state, const QString& archivo)
{
    qint64 bytes = 0;
    int total = 0;
    for (auto _ : state) {
        TPaginasImagen paginas;
        cargar_de_archivo(paginas, archivo, true, ReglasImportacion{2, 1}, nullptr);
        bytes = tiff::escribir_g4(paginas).size();
        total = paginas.count();
    }
    state.counters["pages"] = total;
    state.counters["bytes_per_page"] = total > 0 ? static_cast<double>(bytes) / total : 0;
    state.counters["s_per_page"] = benchmark::Counter(
        total, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runPeer(benchmark::State& state, const QString& shell, const QString& salida, int paginas)
{
    for (auto _ : state) {
        QFile::remove(salida);
        QProcess p;
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell});
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
    state.counters["pages"] = paginas;
    state.counters["bytes_per_page"] = static_cast<double>(QFileInfo(salida).size()) / paginas;
    state.counters["s_per_page"] = benchmark::Counter(
        paginas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void importPdf20(benchmark::State& state)
{
    importOurs(state, pdfDePaginas(20));
}
void importTiff20(benchmark::State& state)
{
    importOurs(state, tiffColor20());
}

void gsTiffg4Pdf20(benchmark::State& state)
{
    const QString salida = carpeta().filePath(QStringLiteral("gs.tif"));
    runPeer(state,
            QStringLiteral("gs -q -dNOPAUSE -dBATCH -sDEVICE=tiffg4 -r200 -sOutputFile=%1 %2")
                .arg(salida, pdfDePaginas(20)),
            salida, 20);
}

// ImageMagick may not read PDF here (its policy); Ghostscript renders gray for it.
void magickPdf20(benchmark::State& state)
{
    const QString salida = carpeta().filePath(QStringLiteral("im-pdf.tif"));
    const QString pgm = carpeta().filePath(QStringLiteral("p%03d.pgm"));
    runPeer(state,
            QStringLiteral("gs -q -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r200 -sOutputFile=") + pgm +
                QLatin1Char(' ') + pdfDePaginas(20) + QStringLiteral(" && convert ") +
                carpeta().filePath(QStringLiteral("p*.pgm")) +
                QStringLiteral(" -threshold 50% -compress Group4 ") + salida,
            salida, 20);
}

void magickTiff20(benchmark::State& state)
{
    const QString salida = carpeta().filePath(QStringLiteral("im-tif.tif"));
    runPeer(state,
            QStringLiteral("convert ") + tiffColor20() +
                QStringLiteral(" -colorspace Gray -threshold 50% -compress Group4 ") + salida,
            salida, 20);
}

BENCHMARK(importPdf20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(gsTiffg4Pdf20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(magickPdf20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(importTiff20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(magickTiff20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void import500(benchmark::State& state)
{
    const QString pdf = pdfDePaginas(500);
    for (auto _ : state) {
        TPaginasImagen paginas;
        cargar_de_archivo(paginas, pdf, true, ReglasImportacion{2, 1}, nullptr);
        benchmark::DoNotOptimize(tiff::escribir_g4(paginas).size());
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    state.counters["peak_rss_MB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
}
BENCHMARK(import500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Reading consults the settings (the pixel budget): defaults, never the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta().filePath(QStringLiteral("config"))));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
