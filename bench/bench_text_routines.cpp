/*
 * Times two routines at two sizes each: texto_limpio on a text full of accents, signs and tags,
 * and one registry read beside 10 or 200 stored sections.
 */
#include "common/text_routines.h"
#include "common/user_registry.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void cleanText(benchmark::State& state)
{
    const QString text = QStringLiteral("Factura Nº 123 – Ñandú & Cía. <b>¿Pingüino?</b> ")
                             .repeated(static_cast<qsizetype>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tramidoc::texto_limpio(text, 0));
    }
    // QString::size counts UTF-16 units of two bytes each, hence the factor 2.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(cleanText)->Arg(1)->Arg(100);

// A settings read goes to the store every time, as the registry does: keep it cheap.
void settingsRead(benchmark::State& state)
{
    QTemporaryDir dir;
    tramidoc::UserRegistry registry(dir.filePath(QStringLiteral("registro.json")));
    // The writes stay outside the timed loop; the read always asks for S0, so only the number of
    // sections around it varies.
    for (int i = 0; i < state.range(0); ++i) {
        registry.writeString(QStringLiteral("Software\\Norvalia\\tramidoc\\Ini\\S%1").arg(i),
                             QStringLiteral("K"), QStringLiteral("value"));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.readString(
            QStringLiteral("Software\\Norvalia\\tramidoc\\Ini\\S0"), QStringLiteral("K")));
    }
}
BENCHMARK(settingsRead)->Arg(10)->Arg(200);

} // namespace

BENCHMARK_MAIN();
