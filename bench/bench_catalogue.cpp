// The catalogue's everyday reads on a catalogue of 100,000 images and 5,000 folders, on SQLite
// and on PostgreSQL, each beside the same statement run by the engine's own command-line client
// (sqlite3, psql) in one session: the client's time per statement, its start-up taken away.
// Then the same reads as whole commands: `tramidocctl folders` and `tramidocctl list` of a folder
// holding every image, beside the client started once for the same select (TRAMIDOC_BENCH_CTL
// names another build's command line to run instead).
//
// Whole commands, medians of seven, taskset to 2 cores (January 2027, Release build), three
// runs of the last:
//                              before (ODBC drivers)      after                  client
//   folders, SQLite            12.7 ms                    5.93 to 6.04 ms        4.03 to 4.07 ms
//   folders, PostgreSQL        25.7 ms                    22.6 to 24.4 ms        25.4 to 25.6 ms
//   list 100,000, SQLite       155 ms                     64.7 to 66.0 ms        63.4 to 63.6 ms
//   list 100,000, PostgreSQL   142 ms                     98.2 to 99.0 ms        84.3 to 85.0 ms
// Now SQLite files are read through SQLite itself, a row at a time as the statement holds it,
// rows go to the output as they are read, and the folder tree leaves the customs database
// closed. The tree itself costs what the client's select does (2.1 ms against 2.4 in one
// session); the rest of `folders` is the start: `tramidocctl --version`, which opens nothing,
// takes 2.4 ms (bench_ctl_startup), most of it loading Qt's core library.
#include "catalogue/folder_contents.h"
#include "catalogue/folders.h"
#include "catalogue/new_catalogue.h"
#include "catalogue_engine.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "run_benchmarks.h"
#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"
#include "support/postgres_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tramidoc;

namespace {

constexpr int kImages = 100000;
constexpr int kFolders = 5000;
// A folder outside SCAN0003, so that the tree keeps its 5,000 folders.
constexpr int kWholeFolder = 9999;

// The rows, written as one statement per table so that each engine fills them itself.
QStringList fillStatements(bool postgres)
{
    const QString series = postgres
                               ? QStringLiteral("generate_series(1,%1) as s(x)")
                               : QStringLiteral("(with recursive c(x) as (select 1 union all "
                                                "select x+1 from c where x<%1) select x from c)");
    const QString text = postgres ? QStringLiteral("x::text") : QStringLiteral("x");
    const QString concat = QStringLiteral(" || ");
    return {
        // Folders 6..5005: 100 under the root, the rest spread under them.
        QStringLiteral("insert into SCAN0003 (id,padre,nombre,sistema,icono,orden,hint) "
                       "select x+5, case when x<=100 then 0 else 5+(x%100)+1 end, 'Carpeta '") +
            concat + text + QStringLiteral(", 0, 0, x, '' from ") + series.arg(kFolders),
        QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais,"
                       "declarante,observaciones,Enviado,Recibido,MsgError,Importe,md5,NomImgDNA) "
                       "select x, 0, 1+(x%14), 'F-'") +
            concat + text + QStringLiteral(", case when x%3=0 then '' else 'N'") + concat + text +
            QStringLiteral(" end, '2024' || case when x%12<9 then '0' else '' end || ") +
            (postgres ? QStringLiteral("((x%12)+1)::text") : QStringLiteral("((x%12)+1)")) +
            QStringLiteral(" || '15', case when x%5=0 then 32 else 858 end, 0, '', "
                           "case when x%3=1 then '20240320101010' else '19000101' end, "
                           "'19000101', '', 0, '', '' from ") +
            series.arg(kImages),
        // Two images in three filed into a user folder.
        QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) select x, 6+(x%") +
            QString::number(kFolders) + QStringLiteral(") from ") + series.arg(kImages) +
            QStringLiteral(" where x%3<>0"),
        // And every image into the folder the whole-command list reads.
        QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) select x, ") +
            QString::number(kWholeFolder) + QStringLiteral(" from ") + series.arg(kImages),
    };
}

const QString kTree = QStringLiteral(
    "select id, padre, nombre, sistema, icono, orden, hint from SCAN0003 order by nombre");
const QString kPending = QStringLiteral(
    "select id, numero, numero_img, fecha, pais from SCAN0002 where (numero_img='') and "
    "(enviado<='19000101') and fecha>='20240601' "
    "and numero like '%12%' order by id desc");
const QString kUserFolder =
    QStringLiteral("select d.id, d.numero, d.numero_img, d.fecha, d.pais from SCAN0004 c, SCAN0002 "
                   "d where c.id_carpeta=106 and c.id_imagen=d.id and "
                   "fecha>='20240101' order by id desc");
// What `tramidocctl list --carpeta 9999` reads, with no date and no number given.
const QString kWholeList =
    QStringLiteral("select d.id, d.numero, d.numero_img, d.fecha, d.pais from SCAN0004 c, SCAN0002 "
                   "d where c.id_carpeta=9999 and c.id_imagen=d.id and "
                   "fecha>='' order by id desc");
const QString kSearch = QStringLiteral(
    "select id from SCAN0002 where id>0 and tipo=3 and numero like '%12%' and pais=858");

// The command line measured: the one built beside this benchmark, or another build of it named
// by TRAMIDOC_BENCH_CTL (to set an earlier version beside this one).
QString ctlProgram()
{
    const QString other = qEnvironmentVariable("TRAMIDOC_BENCH_CTL");
    return other.isEmpty() ? QStringLiteral(TRAMIDOCCTL_EXE) : other;
}

struct Engine : bench::CatalogueEngine {
    [[nodiscard]] double ctlSeconds(QStringList arguments) const
    {
        arguments << QStringLiteral("/ALIAS=") + alias;
        return runSeconds(ctlProgram(), arguments);
    }
};

Engine& engine(bool postgres)
{
    static std::unique_ptr<Engine> engines[2];
    auto& slot = engines[postgres ? 1 : 0];
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<Engine>();
    Engine& e = *slot;
    bench::setUpCatalogueEngine(e, postgres);
    TImpQuery q(*e.db);
    for (const QString& statement : fillStatements(postgres)) {
        q.Close();
        q.SQL() = QStringList{statement};
        q.ExecSQL();
    }
    q.Close();
    q.SQL() = QStringList{QStringLiteral("analyze")};
    q.ExecSQL();
    // The commands need the user's customs database too: the embedded default gives it.
    e.runSeconds(ctlProgram(), {QStringLiteral("init")});
    return e;
}

void tree(benchmark::State& state)
{
    Engine& e = engine(state.range(0) == 1);
    TCarpetasScann carpetas(*e.db);
    for (auto _ : state) {
        // A whole vector through DoNotOptimize miscompiles with GCC 12 at -O3: keep its size.
        const auto rows = carpetas.arbol();
        benchmark::DoNotOptimize(rows.size());
    }
}

void pendingFolder(benchmark::State& state)
{
    Engine& e = engine(state.range(0) == 1);
    __arbol arbol(*e.db);
    for (auto _ : state) {
        const auto rows =
            arbol.cargo_imagenes_de_carpeta(1, QDate(2024, 6, 1), QStringLiteral("12"), {});
        benchmark::DoNotOptimize(rows.size());
    }
}

void userFolder(benchmark::State& state)
{
    Engine& e = engine(state.range(0) == 1);
    __arbol arbol(*e.db);
    for (auto _ : state) {
        const auto rows = arbol.cargo_imagenes_de_carpeta(106, QDate(2024, 1, 1), {}, {});
        benchmark::DoNotOptimize(rows.size());
    }
}

void search(benchmark::State& state)
{
    Engine& e = engine(state.range(0) == 1);
    __arbol arbol(*e.db);
    for (auto _ : state) {
        arbol.realizar_busqueda(3, QStringLiteral("12"), 858);
        benchmark::DoNotOptimize(arbol.Imagenes_busqueda.count());
    }
}

void client(benchmark::State& state, const QString& statement)
{
    bench::timeClientStatement(state, engine(state.range(0) == 1), statement);
}

void clientTree(benchmark::State& state)
{
    client(state, kTree);
}
void clientPending(benchmark::State& state)
{
    client(state, kPending);
}
void clientUserFolder(benchmark::State& state)
{
    client(state, kUserFolder);
}
void clientSearch(benchmark::State& state)
{
    client(state, kSearch);
}

// Whole commands, started once per iteration.
void wholeCommand(benchmark::State& state, bool ctl, const QStringList& arguments,
                  const QString& statement)
{
    const Engine& e = engine(state.range(0) == 1);
    for (auto _ : state) {
        state.SetIterationTime(ctl ? e.ctlSeconds(arguments) : e.clientCommandSeconds(statement));
    }
}

void ctlFolders(benchmark::State& state)
{
    wholeCommand(state, true, {QStringLiteral("folders")}, {});
}
void clientFolders(benchmark::State& state)
{
    wholeCommand(state, false, {}, kTree);
}
void ctlList(benchmark::State& state)
{
    wholeCommand(
        state, true,
        {QStringLiteral("list"), QStringLiteral("--carpeta"), QString::number(kWholeFolder)}, {});
}
void clientList(benchmark::State& state)
{
    wholeCommand(state, false, {}, kWholeList);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(tree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clientTree)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pendingFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clientPending)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(userFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clientUserFolder)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clientSearch)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// Seven runs each; the median is the figure to compare.
void wholeCommandRuns(benchmark::internal::Benchmark* runs)
{
    runs->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(ctlFolders)->Apply(wholeCommandRuns);
BENCHMARK(clientFolders)->Apply(wholeCommandRuns);
BENCHMARK(ctlList)->Apply(wholeCommandRuns);
BENCHMARK(clientList)->Apply(wholeCommandRuns);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tramidoc::bench::runBenchmarks(argc, argv);
}
