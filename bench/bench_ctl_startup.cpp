// The start-up of a trivial command, as a whole process: `tramidocctl list` of an empty folder on
// a fresh embedded default, beside sqlite3 running the same statement on the same catalogue, and
// `tramidocctl --version` (the program's start with no databases) as the floor, and the list
// again with a hung image server. Wall time and the CPU time the child used; TRAMIDOCCTL names
// another build to compare with.
// January 2027, 2 cores, medians: the empty list 5.3 ms through SQLite's ODBC driver and 3.8 ms
// through SQLite itself; --version 2.4 ms; sqlite3 1.5 ms.
#include "run_benchmarks.h"
#include "support/isolated_environment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <stdexcept>

using namespace tramidoc;

namespace {

const QString kPending = QStringLiteral(
    "select * from SCAN0002 where (numero_img='') and (enviado<='19000101') and fecha>='20200101' "
    "order by id desc");

QString tramidocctl()
{
    const QByteArray other = qgetenv("TRAMIDOCCTL");
    return other.isEmpty() ? QStringLiteral(TRAMIDOCCTL_EXE) : QFile::decodeName(other);
}

// CPU seconds used by the children that have ended.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One run to its end; its wall and CPU seconds.
struct RunTimes {
    double wall = 0;
    double cpu = 0;
};

RunTimes timedRun(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        throw std::runtime_error("the run failed: " + program.toStdString());
    }
    return {static_cast<double>(timer.nsecsElapsed()) / 1e9, childCpuSeconds() - cpuBefore};
}

// A user account with a fresh embedded default, made once.
struct Installation {
    std::unique_ptr<test::IsolatedEnvironment> env;
    QString catalogue;
};

const Installation& installation()
{
    static std::unique_ptr<Installation> made;
    if (made) {
        return *made;
    }
    made = std::make_unique<Installation>();
    made->env = std::make_unique<test::IsolatedEnvironment>();
    made->env->setVariable("ODBCINI",
                           QFile::encodeName(made->env->path(QStringLiteral("odbc.ini"))));
    made->env->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    timedRun(tramidocctl(), {QStringLiteral("init")});
    made->catalogue = made->env->path(QStringLiteral("data/tramidoc/tramidoc.db"));
    return *made;
}

void measure(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    installation();
    double cpu = 0;
    for (auto _ : state) {
        const RunTimes times = timedRun(program, arguments);
        state.SetIterationTime(times.wall);
        cpu += times.cpu;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

void ctlList(benchmark::State& state)
{
    measure(state, tramidocctl(),
            {QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
             QStringLiteral("--desde"), QStringLiteral("01/01/2020")});
}

void ctlVersion(benchmark::State& state)
{
    measure(state, tramidocctl(), {QStringLiteral("--version")});
}

void sqlite3List(benchmark::State& state)
{
    measure(state, QStringLiteral("sqlite3"), {installation().catalogue, kPending});
}

// The same list with the images on an FTP server that takes connections and never greets (a
// server that hangs), the connection wait set to 2 seconds. Runs last: it changes the settings.
void ctlListHungImageServer(benchmark::State& state)
{
    installation();
    QTcpServer hung;
    if (!hung.listen(QHostAddress::LocalHost)) {
        throw std::runtime_error("cannot listen on loopback");
    }
    const QStringList settings[] = {
        {QStringLiteral("tipo_store"), QStringLiteral("0")},
        {QStringLiteral("ipserver"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QString::number(hung.serverPort())},
        {QStringLiteral("CONFIGURACION/FTP_ESPERA_CONEXION"), QStringLiteral("2")},
    };
    for (const QStringList& setting : settings) {
        timedRun(tramidocctl(),
                 QStringList{QStringLiteral("config"), QStringLiteral("set")} + setting);
    }
    ctlList(state);
}

// The machine is shared: medians of several runs.
BENCHMARK(ctlList)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ctlVersion)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sqlite3List)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ctlListHungImageServer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tramidoc::bench::runBenchmarks(argc, argv);
}
