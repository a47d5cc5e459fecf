/*
 * Times the image list model's sort by one column, chosen by the benchmark argument, over
 * generated rows. The rows are built once, and each pass hands the model the unsorted rows again
 * with the clock stopped, since a second sort would otherwise meet rows already in order.
 */
#include "catalogue/folder_contents.h"
#include "common/formats.h"
#include "ui/images/image_list_model.h"

#include <QDate>

#include <benchmark/benchmark.h>

namespace {

std::vector<tramidoc::ImageListRow> manyRows(int count)
{
    std::vector<tramidoc::ImageListRow> rows;
    rows.reserve(static_cast<size_t>(count));
    // A fixed seed gives the same rows in every run, so timings can be compared.
    quint32 seed = 7;
    const auto next = [&seed](quint32 range) {
        seed = seed * 1664525U + 1013904223U;
        // Drops the low 8 bits, the least random of such a generator. From seed 7 the first state
        // is 1025555898, shifted 4006077, so range 50,000 gives "N6077".
        return (seed >> 8) % range;
    };
    for (int id = 0; id < count; ++id) {
        rows.push_back({id, QStringLiteral("N%1").arg(next(50'000)),
                        tramidoc::formats::number(static_cast<double>(next(5'000'000)), 0, true),
                        tramidoc::formats::shortDate(QDate(2000, 1, 1).addDays(next(9000))),
                        QStringLiteral("Pais %1").arg(next(200))});
    }
    return rows;
}

// A header click on a folder of 100,000 images: the window waits for this.
void sortImageList(benchmark::State& state)
{
    const auto rows = manyRows(100'000);
    tramidoc::ui::ImageListModel model(tramidoc::ui::ImageListModel::Kind::Folder);
    const auto column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        model.setRows(rows);
        state.ResumeTiming();
        model.sort(column, Qt::AscendingOrder);
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(sortImageList)
    ->ArgName("column")
    ->Arg(tramidoc::ui::ImageListModel::Numero)
    ->Arg(tramidoc::ui::ImageListModel::NroDna)
    ->Arg(tramidoc::ui::ImageListModel::Fecha)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
