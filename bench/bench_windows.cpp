// The main window's image list on a folder of 100,000 images, through the real "Carpetas" tab
// and its list view on the offscreen platform: filling the folder, a header click on each
// column, and paging from the top of the list to its end with every page painted; beside it,
// sqlite3 printing the same rows. Then the editor opened on a document of 500 A4 pages. The
// process's peak memory is shown after each.
//
// Release build, 2 cores: the editor on 500 pages shows its first page in 118 ms; peak 312 MB,
// of which 242 MB are the record's own 1-bit rasters (a 500-page import peaks at 359 MB).
#include "catalogue/new_catalogue.h"
#include "common/clock.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "run_benchmarks.h"
#include "support/engine_database.h"
#include "support/session_factory.h"
#include "ui/editor/image_form.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/images/image_list_view.h"
#include "ui/images/image_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

using namespace tramidoc;

namespace {

constexpr int kImages = 100000;

// The pending folder's rows as the list reads them: every image pending, dated in the last 80
// days so that the filter's 90 days keep them all.
const QString kFill = QStringLiteral(
    "insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais,declarante,observaciones,"
    "Enviado,Recibido,MsgError,Importe,md5,NomImgDNA) "
    "select x, 0, 1+(x%14), 'F-' || ((x*7919)%100000), '', "
    "strftime('%Y%m%d','now','-' || (x%80) || ' days'), case when x%5=0 then 32 else 858 end, "
    "0, '', '19000101', '19000101', '', 0, '', '' from "
    "(with recursive c(x) as (select 1 union all select x+1 from c where x<%1) select x from c)");
// What sqlite3 prints for the same rows: the folder's own statement.
const QString kPendingRows = QStringLiteral(
    "select id, numero, numero_img, fecha, pais from SCAN0002 where (numero_img='') and "
    "(enviado<='19000101') and fecha>='%1' order by id desc");

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Folder {
    test::EngineDatabases engine;
    QString sqliteFile;
    std::unique_ptr<ProgramSession> session;
    std::unique_ptr<ui::CarpetasTab> tab;
    ui::ImageListView* list = nullptr;

    Folder()
    {
        if (!engine.start()) {
            throw std::runtime_error(engine.error().toStdString());
        }
        auto db = std::make_unique<DBConn>();
        TDBParameters parameters;
        parameters.Alias = engine.freshDataSource();
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = test::EngineDatabases::password();
        sqliteFile = engine.environment().path(parameters.Alias.toLower() + QStringLiteral(".db"));
        auto customs = std::make_unique<DBConn>();
        if (!db->Connect(parameters) || !engine.connectFresh(*customs)) {
            throw std::runtime_error("cannot open the benchmark's databases");
        }
        createCatalogue(*db, engine.environment().path(QStringLiteral("imagenes")));
        TImpQuery fill(*db);
        fill.SQL() << kFill.arg(kImages);
        fill.ExecSQL();
        session = test::sessionOn(std::move(db), std::move(customs),
                                  engine.environment().path(QStringLiteral("imagenes")));
        tab = std::make_unique<ui::CarpetasTab>(session->catalogue(), session->document(),
                                                session->references(), false);
        tab->resize(1280, 800);
        tab->show();
        tab->setDesde(Clock::today().addDays(-90));
        tab->mostrar_arbol();
        list = tab->findChild<ui::ImageListView*>(QStringLiteral("imagenes"));
        if (list == nullptr) {
            throw std::runtime_error("the tab has no list \"imagenes\"");
        }
    }

    void settle() const { QCoreApplication::processEvents(); }
};

// Made by the first benchmark; gone before the application object, as widgets must be.
std::unique_ptr<Folder> shared;

Folder& folder()
{
    if (!shared) {
        shared = std::make_unique<Folder>();
    }
    return *shared;
}

void reportPeak(benchmark::State& state)
{
    state.counters["peak_MB"] = peakMegabytes();
}

// The first folder shown at start-up, which is the pending one: read, listed and painted.
void fillFolder(benchmark::State& state)
{
    Folder& f = folder();
    for (auto _ : state) {
        f.tab->showFirstFolder();
        f.list->viewport()->repaint();
        f.settle();
    }
    if (f.list->model()->rowCount() != kImages) {
        state.SkipWithError("the folder does not list every image");
    }
    reportPeak(state);
}
BENCHMARK(fillFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

// A click on a column's header, as the person makes it, the list painted after.
void sortByHeader(benchmark::State& state)
{
    Folder& f = folder();
    if (f.list->model()->rowCount() == 0) {
        f.tab->showFirstFolder();
    }
    QHeaderView* header = f.list->header();
    const auto column = static_cast<int>(state.range(0));
    const QPoint where(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2);
    for (auto _ : state) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, where);
        f.list->viewport()->repaint();
        f.settle();
    }
    reportPeak(state);
}
BENCHMARK(sortByHeader)
    ->ArgName("column")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// Page Down from the first row to the last, every page painted.
void scrollToEnd(benchmark::State& state)
{
    Folder& f = folder();
    if (f.list->model()->rowCount() == 0) {
        f.tab->showFirstFolder();
    }
    QScrollBar* bar = f.list->verticalScrollBar();
    int pages = 0;
    for (auto _ : state) {
        bar->setValue(0);
        pages = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            f.list->viewport()->repaint();
            ++pages;
        }
        f.settle();
    }
    state.counters["pages"] = pages;
    reportPeak(state);
}
BENCHMARK(scrollToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

// sqlite3 printing the same rows, started once per iteration as a person would type it.
void sqlite3Rows(benchmark::State& state)
{
    Folder& f = folder();
    const QString statement =
        kPendingRows.arg(Clock::today().addDays(-90).toString(QStringLiteral("yyyyMMdd")));
    for (auto _ : state) {
        QProcess client;
        client.setStandardOutputFile(QProcess::nullDevice());
        client.start(QStringLiteral("sqlite3"), {f.sqliteFile, statement});
        if (!client.waitForFinished(600000) || client.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed");
            break;
        }
    }
}
BENCHMARK(sqlite3Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kLongDocumentPages = 500;

// A document of 500 A4 pages at 200 dpi in the record, each page a raster of its own, as a long
// scan leaves it.
struct LongDocument {
    test::EngineDatabases engine;
    std::unique_ptr<ProgramSession> session;

    LongDocument()
    {
        auto db = std::make_unique<DBConn>();
        auto customs = std::make_unique<DBConn>();
        if (!engine.start() || !engine.connectFresh(*db) || !engine.connectFresh(*customs)) {
            throw std::runtime_error("cannot open the benchmark's databases");
        }
        session = test::sessionOn(std::move(db), std::move(customs),
                                  engine.environment().path(QStringLiteral("imagenes")));
        TImagen& record = session->document().document;
        record.inicializo();
        for (int i = 0; i < kLongDocumentPages; ++i) {
            TPaginaImagen& page = record.Paginas.add();
            QImage sheet(1654, 2339, QImage::Format_Mono);
            sheet.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            sheet.fill(0);
            for (int x = 100; x < 1500; ++x) {
                sheet.setPixel(x, 200 + i, 1);
            }
            page.setImage(sheet);
            page.pack();
            page.Params = PageParams{200, 200, 1, 1, compression::kCcittG4};
        }
    }
};

std::unique_ptr<LongDocument> longDocument;

// The editor as the commands open it: made, the record shown, the window painted with its first
// page in view.
void openEditorOnLongDocument(benchmark::State& state)
{
    if (shared) {
        shared.reset(); // the folder's 100,000 rows are not part of this figure
    }
    if (!longDocument) {
        longDocument = std::make_unique<LongDocument>();
    }
    ProgramSession& session = *longDocument->session;
    for (auto _ : state) {
        auto editor = std::make_unique<ui::Timageform>(session.document(), session.references(),
                                                       session.customs());
        editor->seteo_imagen();
        editor->show();
        auto* view = editor->findChild<ui::ImageViewer*>(QStringLiteral("imagen"));
        if (view == nullptr || view->page().isNull()) {
            state.SkipWithError("the editor shows no page");
            break;
        }
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = kLongDocumentPages;
    reportPeak(state);
}
BENCHMARK(openEditorOnLongDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int code = tramidoc::bench::runBenchmarks(argc, argv);
    shared.reset();
    longDocument.reset();
    return code;
}
