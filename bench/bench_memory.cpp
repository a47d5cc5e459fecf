// Peak resident memory of whole processes on a long document: `tramidocctl import` of a
// 1,000-page text PDF to a stored document, then the editor opened on that document as the
// main window opens it (the document loaded from the store, the window shown with its first
// page painted). Each is a process of its own under /usr/bin/time, so the figure is the whole
// process's. An earlier build runs beside this one in the same run when named:
//   TRAMIDOC_BENCH_CTL_BEFORE=<its tramidocctl> TRAMIDOC_BENCH_MEMORY_BEFORE=<its bench_memory>
//
// Release build, one run on 2 cores (taskset -c 0,1), January 2027. "Whole rasters": the build
// before pages were packed, with the earlier PDF reader; "1-bit PDF": that build with PDF text
// pages rendered straight to one bit and TIFF pages decoded on every core; "packed": this one.
//                         peak resident   wall     CPU     load from store  window  first page
//   import, whole rasters    603 MB      12.0 s   23.6 s
//   import, 1-bit PDF        575 MB       9.0 s   17.6 s
//   import, packed           110 MB      10.2 s   20.1 s
//   editor, whole rasters    569 MB                           1,154 ms      141 ms   1,295 ms
//   editor, 1-bit PDF        568 MB                           1,295 ms      142 ms   1,437 ms
//   editor, packed           121 MB                              37 ms      112 ms     149 ms
// The document file is 34 MB; the pages stay packed (about 34 KB a page) and only the page shown
// and the thumbnails in view are decoded.
//
// Held to 1, 2, 4, 8 cores (taskset) and on all 15, Release, January 2027: "before" renders every
// page in 32-bit colour on every core; "budget" renders 8-bit gray, takes each thread's page back
// from Poppler, and holds the pages in work to one memory budget and the threads to what it
// holds of the biggest page. Peak resident memory:
//                                   1 core   2 cores   4 cores   8 cores   15 cores
//   12 A0 plans, before             607 MB             2,313 MB            6,402 MB
//   12 A0 plans, budget             259 MB               474 MB              474 MB
//   1,000-page PDF, before                   142 MB              221 MB      308 MB
//   1,000-page PDF, budget                   141 MB              213 MB      211 MB
#include "document/document_record.h"
#include "run_benchmarks.h"
#include "session/program_session.h"
#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"
#include "ui/editor/image_form.h"
#include "ui/images/image_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

using namespace tramidoc;

namespace {

constexpr int kPages = 1000;
const QString kEditorSwitch = QStringLiteral("--open-editor");

// A text PDF of `pages` A4 pages: a heading, a table of figures and lines of writing.
QString writePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(200);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    p.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        p.drawText(QPoint(150, 200), QStringLiteral("FACTURA COMERCIAL %1").arg(page + 1));
        for (int row = 0; row < 40; ++row) {
            const int y = 320 + row * 42;
            p.drawRect(140, y - 30, 1360, 42);
            p.drawText(QPoint(160, y),
                       QStringLiteral("%1  mercaderia despacho aduana origen  %2.00  peso %3")
                           .arg(row + 1)
                           .arg((page * 37 + row * 101) % 99991)
                           .arg((row * 13 + page) % 977));
        }
    }
    p.end();
    return path;
}

// Twelve A0 plans as a plotter's scanner gives them: each page one gray picture at 75 dpi (lines,
// title block and hatching on slightly grey paper), JPEG-coded by the writer, about 1 MB in all.
QString writePlansPdf(const QString& path)
{
    constexpr int kPlans = 12;
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A0));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(75);
    QPainter p(&writer);
    const QRect page = p.viewport();
    for (int plan = 0; plan < kPlans; ++plan) {
        if (plan > 0) {
            writer.newPage();
        }
        QImage scan(page.size(), QImage::Format_Grayscale8);
        scan.fill(QColor(236, 236, 236));
        QPainter draw(&scan);
        draw.setPen(QPen(Qt::black, 2));
        for (int line = 0; line < 120; ++line) {
            const int x = (line * 173 + plan * 31) % scan.width();
            const int y = (line * 311 + plan * 17) % scan.height();
            draw.drawLine(x, y, (x + 900) % scan.width(), (y + 400 * (line % 3)) % scan.height());
            draw.drawRect(x, y, 120 + line % 90, 80 + line % 60);
        }
        draw.drawText(QPoint(scan.width() - 700, scan.height() - 120),
                      QStringLiteral("PLANO %1 - ESTRUCTURA").arg(plan + 1));
        draw.end();
        p.drawImage(page, scan);
    }
    p.end();
    return path;
}

// What /usr/bin/time says of one process.
struct Run {
    double peakMB = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    QString out;
};

// `cores` above 0: the process held to the first that many cores (taskset).
Run timed(const QString& program, const QStringList& arguments, const QString& home,
          const QProcessEnvironment& environment, int cores = 0)
{
    const QString report = home + QStringLiteral("/time.txt");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home + QStringLiteral("/work"));
    QStringList command{QStringLiteral("/usr/bin/time"),
                        QStringLiteral("-o"),
                        report,
                        QStringLiteral("-f"),
                        QStringLiteral("%M %e %U %S"),
                        program};
    if (cores > 0) {
        command = QStringList{QStringLiteral("taskset"), QStringLiteral("-c"),
                              QStringLiteral("0-%1").arg(cores - 1)} +
                  command;
    }
    const QString first = command.takeFirst();
    process.start(first, command + arguments);
    if (!process.waitForFinished(1800000) || process.exitCode() != 0) {
        throw std::runtime_error("a measured program failed: " + program.toStdString() + " " +
                                 arguments.join(QLatin1Char(' ')).toStdString() + ": " +
                                 process.readAllStandardError().toStdString());
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no report from /usr/bin/time");
    }
    // The last line: a program's own lines on standard error may come before it.
    const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
    const QStringList fields = lines.last().split(QLatin1Char(' '));
    Run run;
    run.peakMB = fields.value(0).toDouble() / 1024.0;
    run.wallSeconds = fields.value(1).toDouble();
    run.cpuSeconds = fields.value(2).toDouble() + fields.value(3).toDouble();
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return run;
}

// One build's programs, each with a fresh home of its own holding the imported document.
struct Build {
    QString ctl;
    QString memory; // this benchmark of that build, for the editor's process
    std::unique_ptr<test::IsolatedEnvironment> home;
    // Private data-source lists: the commands' `init` registers its catalogue there.
    std::unique_ptr<test::OdbcDataSources> sources;
    QProcessEnvironment environment; // the home's, taken when it was made
    QString pdf;
    Run imported;
    bool importedOnce = false;
};

Build& build(bool before)
{
    static std::map<bool, Build> builds;
    Build& b = builds[before];
    if (b.ctl.isEmpty()) {
        b.ctl = before ? qEnvironmentVariable("TRAMIDOC_BENCH_CTL_BEFORE")
                       : QStringLiteral(TRAMIDOCCTL_EXE);
        b.memory = before ? qEnvironmentVariable("TRAMIDOC_BENCH_MEMORY_BEFORE")
                          : QCoreApplication::applicationFilePath();
    }
    return b;
}

// The import of the PDF into a new home, done once per build: the editor opens its document.
const Run& importOnce(Build& b)
{
    if (!b.importedOnce) {
        b.sources.reset();
        b.home.reset();
        b.home = std::make_unique<test::IsolatedEnvironment>();
        b.sources = std::make_unique<test::OdbcDataSources>(*b.home);
        b.environment = QProcessEnvironment::systemEnvironment();
        b.environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        b.pdf = writePdf(b.home->path(QStringLiteral("long.pdf")), kPages);
        timed(b.ctl, {QStringLiteral("init")}, b.home->root(), b.environment);
        b.imported =
            timed(b.ctl,
                  {QStringLiteral("import"), b.pdf, QStringLiteral("--tipo"), QStringLiteral("1"),
                   QStringLiteral("--numero"), QStringLiteral("F-1000"), QStringLiteral("--fecha"),
                   QStringLiteral("15/03/2024"), QStringLiteral("--pais"), QStringLiteral("858")},
                  b.home->root(), b.environment);
        b.importedOnce = true;
    }
    return b.imported;
}

void report(benchmark::State& state, const Run& run)
{
    state.counters["peak_rss_MB"] = run.peakMB;
    state.counters["wall_s"] = run.wallSeconds;
    state.counters["cpu_s"] = run.cpuSeconds;
}

void import1000(benchmark::State& state)
{
    Build& b = build(state.range(0) == 1);
    if (b.ctl.isEmpty()) {
        state.SkipWithError("TRAMIDOC_BENCH_CTL_BEFORE names no earlier build");
        return;
    }
    for (auto _ : state) {
        b.importedOnce = false;
        report(state, importOnce(b));
    }
}

void editor1000(benchmark::State& state)
{
    Build& b = build(state.range(0) == 1);
    if (b.ctl.isEmpty() || b.memory.isEmpty()) {
        state.SkipWithError("TRAMIDOC_BENCH_MEMORY_BEFORE names no earlier build");
        return;
    }
    importOnce(b);
    for (auto _ : state) {
        const Run run =
            timed(b.memory, {kEditorSwitch, QStringLiteral("1")}, b.home->root(), b.environment);
        report(state, run);
        // The child's own figures: the load from the store, then the window to its first page.
        const QStringList times = run.out.split(QLatin1Char(' '));
        state.counters["load_ms"] = times.value(0).toDouble();
        state.counters["window_ms"] = times.value(1).toDouble();
        state.counters["first_page_ms"] = times.value(0).toDouble() + times.value(1).toDouble();
    }
}

// One import of `pdf` (made by `write` once per build) into a fresh home, on `cores` (0: all).
Run importOn(Build& b, const std::function<QString(const QString&)>& write, const QString& pdf,
             int cores)
{
    test::IsolatedEnvironment home;
    const test::OdbcDataSources sources(home);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Outside the homes, which go with their runs; shared by the builds.
    static const QTemporaryDir files(QStringLiteral("/tmp/tramidoc-bench-XXXXXX"));
    const QString file = files.filePath(pdf);
    if (!QFile::exists(file)) {
        write(file);
    }
    timed(b.ctl, {QStringLiteral("init")}, home.root(), environment);
    return timed(b.ctl,
                 {QStringLiteral("import"), file, QStringLiteral("--tipo"), QStringLiteral("1"),
                  QStringLiteral("--numero"), QStringLiteral("P-1"), QStringLiteral("--fecha"),
                  QStringLiteral("15/03/2024"), QStringLiteral("--pais"), QStringLiteral("858")},
                 home.root(), environment, cores);
}

// The import of the 1,000-page PDF held to a number of cores (0: all of them).
void import1000On(benchmark::State& state)
{
    Build& b = build(state.range(0) == 1);
    if (b.ctl.isEmpty()) {
        state.SkipWithError("TRAMIDOC_BENCH_CTL_BEFORE names no earlier build");
        return;
    }
    const auto cores = static_cast<int>(state.range(1));
    for (auto _ : state) {
        report(state, importOn(
                          b, [](const QString& path) { return writePdf(path, kPages); },
                          QStringLiteral("long.pdf"), cores));
    }
}

// The import of twelve A0 scanned plans held to a number of cores (0: all of them).
void plansOn(benchmark::State& state)
{
    Build& b = build(state.range(0) == 1);
    if (b.ctl.isEmpty()) {
        state.SkipWithError("TRAMIDOC_BENCH_CTL_BEFORE names no earlier build");
        return;
    }
    const auto cores = static_cast<int>(state.range(1));
    for (auto _ : state) {
        report(state, importOn(b, writePlansPdf, QStringLiteral("plans.pdf"), cores));
    }
}

BENCHMARK(import1000)->ArgName("before")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(import1000On)
    ->ArgNames({"before", "cores"})
    ->ArgsProduct({{1, 0}, {2, 8, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(plansOn)
    ->ArgNames({"before", "cores"})
    ->ArgsProduct({{1, 0}, {1, 4, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(editor1000)->ArgName("before")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kSecond);

// The editor's process: the document loaded as the main window's double click loads it, then
// the window made, shown and painted with its first page; says both times in milliseconds.
int openEditor(qint64 id)
{
    auto session = ProgramSession::open({});
    if (!session) {
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!session->document().document.cargar_de_base(id)) {
        return 1;
    }
    const qint64 load = timer.nsecsElapsed();
    timer.restart();
    auto editor = std::make_unique<ui::Timageform>(session->document(), session->references(),
                                                   session->customs());
    editor->seteo_imagen();
    editor->show();
    auto* view = editor->findChild<ui::ImageViewer*>(QStringLiteral("imagen"));
    if (view == nullptr || view->page().isNull()) {
        return 1;
    }
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 window = timer.nsecsElapsed();
    QTextStream(stdout) << static_cast<double>(load) / 1e6 << ' '
                        << static_cast<double>(window) / 1e6 << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kEditorSwitch) {
        return openEditor(QString::fromLocal8Bit(argv[2]).toLongLong());
    }
    return tramidoc::bench::runBenchmarks(argc, argv);
}
