// The intake folder against the import by hand: the same 100 one-page PDFs, imported by
// `tramidocctl import --proponer` run once per file one after the other (the watcher reads each
// document's text as that does), and dropped at once into the folder
// of a `tramidocctl watch` already running, timed until the last one is filed in procesados/
// (after its document was committed). The watcher waits its default settling time before taking
// them (TRAMIDOC_ENTRADA_ESPERA_MS changes it); the embedded default, a fresh one for the run.
// Wall time; TRAMIDOCCTL names another build to compare with.
#include "run_benchmarks.h"
#include "support/isolated_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace tramidoc;

namespace {

constexpr int kFiles = 100;
constexpr int kPollMs = 10;
constexpr int kLimitMs = 600000;

QString tramidocctl()
{
    const QByteArray other = qgetenv("TRAMIDOCCTL");
    return other.isEmpty() ? QStringLiteral(TRAMIDOCCTL_EXE) : QFile::decodeName(other);
}

void run(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tramidocctl(), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        throw std::runtime_error(
            "tramidocctl failed: " + arguments.join(QLatin1Char(' ')).toStdString() + ": " +
            process.readAllStandardError().toStdString());
    }
}

test::IsolatedEnvironment& installation()
{
    static std::unique_ptr<test::IsolatedEnvironment> made;
    if (!made) {
        made = std::make_unique<test::IsolatedEnvironment>();
        made->setVariable("ODBCINI", QFile::encodeName(made->path(QStringLiteral("odbc.ini"))));
        made->setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        run({QStringLiteral("init")});
    }
    return *made;
}

// 100 one-page A4 invoices of their own (no content twice across the run), in a new folder.
QStringList writeInvoices(const QString& folder)
{
    static int batch = 0;
    ++batch;
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = folder + QStringLiteral("/factura-%1-%2.pdf").arg(batch).arg(i);
        QPdfWriter pdf(path);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(200);
        QPainter painter(&pdf);
        painter.fillRect(QRect(0, 0, 400, 260), Qt::black);
        painter.drawText(QPoint(100, 600), QStringLiteral("Factura %1-%2").arg(batch).arg(i));
        painter.end();
        files << path;
    }
    return files;
}

void importOneByOne(benchmark::State& state)
{
    test::IsolatedEnvironment& env = installation();
    static int round = 0; // a repetition runs the function again
    for (auto _ : state) {
        const QStringList files = writeInvoices(env.path(QStringLiteral("a-mano-%1").arg(++round)));
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : files) {
            run({QStringLiteral("import"), file, QStringLiteral("--tipo"), QStringLiteral("99"),
                 QStringLiteral("--numero"), QFileInfo(file).completeBaseName(),
                 QStringLiteral("--fecha"), QStringLiteral("15/03/2024"), QStringLiteral("--pais"),
                 QStringLiteral("858"), QStringLiteral("--proponer")});
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void intakeFolder(benchmark::State& state)
{
    test::IsolatedEnvironment& env = installation();
    static int round = 0; // a repetition runs the function again
    for (auto _ : state) {
        ++round;
        const QStringList files = writeInvoices(env.path(QStringLiteral("listas-%1").arg(round)));
        const QString folder = env.path(QStringLiteral("entrada-%1").arg(round));
        QDir().mkpath(folder);
        QProcess watcher;
        watcher.setStandardOutputFile(QProcess::nullDevice());
        watcher.start(tramidocctl(), {QStringLiteral("watch"), folder});
        // Running once its first look has made its claim folder.
        const QString claims = folder + QStringLiteral("/en_curso");
        while (QDir(claims).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
            if (watcher.state() == QProcess::NotRunning) {
                throw std::runtime_error("the watcher ended");
            }
            QThread::msleep(kPollMs);
        }
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : files) {
            QFile::rename(file, folder + QLatin1Char('/') + QFileInfo(file).fileName());
        }
        const QString processed = folder + QStringLiteral("/procesados");
        // A QDir would keep its first listing.
        while (QDir(processed).entryList(QDir::Files).size() < kFiles) {
            if (timer.elapsed() > kLimitMs || watcher.state() == QProcess::NotRunning) {
                throw std::runtime_error("the intake did not take every file");
            }
            QThread::msleep(kPollMs);
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        watcher.kill();
        watcher.waitForFinished();
        if (!QDir(folder + QStringLiteral("/rechazados")).isEmpty()) {
            throw std::runtime_error("the intake refused an invoice");
        }
    }
}

// The machine is shared: medians of a few runs, side by side.
BENCHMARK(importOneByOne)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(intakeFolder)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    tramidoc::bench::drawOffscreenByDefault();
    QGuiApplication app(argc, argv);
    return tramidoc::bench::runBenchmarks(argc, argv);
}
