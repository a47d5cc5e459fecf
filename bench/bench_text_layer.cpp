// A digital PDF read from its own text layer, beside the recognition it replaces: a 20-page
// document of text (40 lines a page, 10 points, DejaVu Sans), captured as the import does it
// (1 bit, 200 dpi), then read as a new document is (readDocumentWords, a pool of its own).
//
//   textLayerReading      the reading of the 20 captured pages, which bring their words
//   recognisedReading     the same pages without their words, recognised (spa+eng, fast data,
//                         one engine a worker, each engine single-threaded)
//   textLayerExtraction   Poppler's word boxes of the 20 pages alone (what capture adds)
//   digitalCapture        the whole capture of the 20 pages, text layer included
//
// January 2027, Release build, machine shared with other builds (load 27 to 40); wall / processor:
//
//                          all 15 cores           two cores (taskset -c 0,1)
//   textLayerReading       3.6 ms / 0.67 ms       0.61 ms / 0.18 ms
//   recognisedReading      15.2 s / 40.2 s        (not run: the machine was shared)
//   textLayerExtraction    55 ms / 54 ms          46 ms / 46 ms
//   digitalCapture         212 ms / 510 ms        240 ms / 391 ms
//
// The reading of a digital PDF costs nothing beside its capture: no engine is opened, no page
// recognised. Poppler's word boxes add about a tenth to the capture's processor time.

#include "capture/file_capture.h"
#include "raster/pdf_text_layer.h"
#include "reading/document_reading.h"
#include "run_benchmarks.h"
#include "support/pdf_pages.h"

#include <QGuiApplication>

#include <PDFDoc.h>
#include <Stream.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

using namespace tramidoc;

namespace {

const QString kLanguages = QStringLiteral("spa+eng");
constexpr int kPages = 20;

const QByteArray& digitalPdf()
{
    static const QByteArray pdf = [] {
        const QStringList words =
            QStringLiteral("factura mercadería despacho importe aduana origen transporte cantidad "
                           "unitario total peso neto bruto bultos embarque puerto destino")
                .split(u' ');
        QList<QList<test::PdfTextLine>> pages;
        for (int p = 0; p < kPages; ++p) {
            QList<test::PdfTextLine> lines;
            for (int l = 0; l < 40; ++l) {
                QString text;
                for (int w = 0; w < 9; ++w) {
                    text += words.at((p * 7 + l * 3 + w * 5) % words.size()) + QLatin1Char(' ') +
                            QString::number((p + 1) * 1000 + l * 10 + w) + QLatin1Char(' ');
                }
                lines.append({.text = text.trimmed()});
                if (l % 10 == 9) {
                    lines.append(test::PdfTextLine{});
                }
            }
            pages.append(lines);
        }
        return test::textPdf(pages);
    }();
    return pdf;
}

TPaginasImagen captured()
{
    TPaginasImagen pages;
    cargar_de_contenido(pages, digitalPdf(), QStringLiteral("digital.pdf"), true, ImportRules{2, 1},
                        nullptr);
    return pages;
}

void textLayerReading(benchmark::State& state)
{
    const TPaginasImagen pages = captured();
    for (auto _ : state) {
        const Stoppable<DocumentWords> words = readDocumentWords(kLanguages, pages);
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(textLayerReading)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void recognisedReading(benchmark::State& state)
{
    TPaginasImagen pages = captured();
    for (TPaginaImagen& page : pages) {
        page.dropWords();
    }
    for (auto _ : state) {
        const Stoppable<DocumentWords> words = readDocumentWords(kLanguages, pages);
        benchmark::DoNotOptimize(words);
    }
}
BENCHMARK(recognisedReading)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void textLayerExtraction(benchmark::State& state)
{
    const QByteArray& pdf = digitalPdf();
    for (auto _ : state) {
        PDFDoc document(new MemStream(pdf.constData(), 0, pdf.size(), Object(objNull)));
        for (int i = 0; i < document.getNumPages(); ++i) {
            benchmark::DoNotOptimize(textLayerWords(document, i, 200));
        }
    }
}
BENCHMARK(textLayerExtraction)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void digitalCapture(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(captured());
    }
}
BENCHMARK(digitalCapture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Tesseract's OpenMP reads its thread limit when the program loads: start again with it.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    return tramidoc::bench::runBenchmarks(argc, argv);
}
