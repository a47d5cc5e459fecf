// How a document keeps a gray or colour page: packed as a one-page TIFF, decoded when shown.
//
// The codecs of libtiff on A4 at 200 dpi (a
// rendered text page in gray, the same with scanner noise, that as colour, a smooth photograph;
// one run, best of three; KB, then encode and decode ms):
//                   text gray        noisy gray        colour scan        photograph
//   PackBits        433  2.4  0.6    3807  9.7  0.9    6965  11.5  6.6   11422  26.2  0.8
//   LZW + pred.     354 14.9  8.3    2717 37.4 15.1    4237  95.5 25.8    3387  92.9 23.6
//   Deflate 1 + p.  261 13.0 13.6    2341 32.4 23.0    3691  42.1 28.1    3614  55.2 36.2
//   Deflate 6 + p.  253 15.1 13.6    2340 45.1 22.2    3089 273.4 27.7    3123 470.7 33.7
//   Zstd 1 + pred.   59  6.7  8.0    2293 10.0  9.0    3649  41.7 12.6    3399  41.5 13.7
//   Zstd 3 + pred.   43  7.3  8.5    2325 25.0 10.6    3213  47.6 12.9    3372  47.1 14.0
// Zstandard at level 1 with the horizontal predictor: the smallest or near it, the fastest to
// encode and to decode. This build, one run: a text page packs from 3.7 MB to 64 KB in 2 ms and
// decodes in 6.5 ms; in colour, from 11.3 MB to 149 KB in 15 ms, decoded in 3.3 ms.
#include "raster/tiff_codec.h"
#include "run_benchmarks.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tramidoc;

namespace {

// A rendered text page in gray, as the PDF reader gives it; in colour when asked.
QImage textPage(bool colour)
{
    QImage page(1654, 2339, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter p(&page);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    p.setFont(font);
    for (int row = 0; row < 40; ++row) {
        p.drawRect(140, 290 + row * 42, 1360, 42);
        p.drawText(QPoint(160, 320 + row * 42),
                   QStringLiteral("%1  mercaderia despacho aduana origen  %2.00 peso %3")
                       .arg(row)
                       .arg(row * 1013 % 99991)
                       .arg(row * 13));
    }
    p.end();
    return colour ? page.convertToFormat(QImage::Format_RGB888) : page;
}

void pack(benchmark::State& state)
{
    const QImage page = textPage(state.range(0) == 1);
    QByteArray packed;
    for (auto _ : state) {
        packed = tiff::packRaster(page);
    }
    state.counters["KB"] = static_cast<double>(packed.size()) / 1024.0;
    state.counters["raw_KB"] = static_cast<double>(page.sizeInBytes()) / 1024.0;
}

void unpack(benchmark::State& state)
{
    const QImage page = textPage(state.range(0) == 1);
    const QByteArray packed = tiff::packRaster(page);
    for (auto _ : state) {
        const QImage decoded = tiff::unpackRaster(packed);
        if (decoded != page) {
            state.SkipWithError("the page did not come back as it was");
            break;
        }
    }
}

BENCHMARK(pack)->ArgName("colour")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(unpack)->ArgName("colour")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return tramidoc::bench::runBenchmarks(argc, argv);
}
