// Documents through the command line: import, scan, export and delete over the embedded default.
#include "capture/scanner.h"
#include "catalogue/document_texts.h"
#include "common/settings_store.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "raster/document_pages.h"
#include "raster/tiff_codec.h"
#include "support/ctl_program.h"
#include "support/damaged_images.h"
#include "support/ftp_server.h"
#include "support/sane_test_scanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

using tramidoc::test::IsolatedEnvironment;
using Run = tramidoc::test::ProgramRun;
using tramidoc::test::ctl;

namespace {

// Runs the command line on whole documents, from import and scan to listing, search, export and
// deletion, and compares exit codes and messages with what is really stored. Helpers first build
// the input: bitmaps, multi-page TIFFs, small PDFs and a run short of memory. Most tests share one
// installation, set up once, so they compare the state before and after a command or read the id
// it printed. Those that need known ids or settings make an environment of their own. Settings
// changed in the shared installation are set again for the tests that follow.
constexpr int kDotsPerMeter200Dpi = 7874;

// A page of the given format at 200 dpi with a black block, written as BMP.
QString writePage(const QString& path, QImage::Format format)
{
    // The picture is drawn in gray and converted afterwards, so the same block appears whatever
    // format is asked for.
    QImage page(400, 300, QImage::Format_Grayscale8);
    page.fill(255);
    for (int y = 20; y < 80; ++y) {
        for (int x = 20; x < 200; ++x) {
            page.setPixel(x, y, 0);
        }
    }
    // The page holds only 0 and 255, and a plain threshold keeps them as they are; a diffusing
    // dither is of no use on it.
    QImage out = page.convertToFormat(format, Qt::ThresholdDither);
    // Images carry their resolution in dots per metre: 200 / 0.0254 = 7874.02, rounded to 7874.
    // The tests expect it to be read back as 200 dpi.
    out.setDotsPerMeterX(kDotsPerMeter200Dpi);
    out.setDotsPerMeterY(kDotsPerMeter200Dpi);
    // The test macros return without a value when they fail, so they cannot be used in a function
    // that returns a path; qFatal ends the program instead.
    if (!out.save(path, "BMP")) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A TIFF file's pages as the program reads them, in gray so that any 1-bit palette compares.
struct Page {
    // Gray makes pages comparable with ==, which would otherwise also depend on the format and
    // palette they were stored with.
    QImage gray;
    int dpiX = 0;
    int dpiY = 0;
};

// Pages come in the order the reader hands them over, each with the resolution the program took
// from the file. The two numbers passed with a page are not needed here.
std::vector<Page> tiffPages(const QString& path)
{
    std::vector<Page> pages;
    tramidoc::tiff::readFile(path, [&pages](tramidoc::TPaginaImagen page, int, int) {
        pages.push_back({page.image().convertToFormat(QImage::Format_Grayscale8), page.Params.DpiX,
                         page.Params.DpiY});
    });
    return pages;
}

// A multi-page 1-bit TIFF of A4 sheets at 200 dpi: a sheet with one line of writing (letters
// drawn as blocks of 2.5 mm) where `written` is true, a blank one where it is false.
QString writeSheets(const QString& path, const QList<bool>& written)
{
    tramidoc::TPaginasImagen pages;
    for (const bool text : written) {
        // A4 is 210 x 297 mm; 210 / 25.4 * 200 = 1653.5 and 297 / 25.4 * 200 = 2338.6, rounded up.
        QImage sheet(1654, 2339, QImage::Format_Grayscale8);
        sheet.fill(255);
        // With `text` false the loop ends before its first turn and the sheet stays white.
        // Otherwise 30 blocks of 14 x 20 pixels stand 22 apart, the first from x = 160 and the
        // last from x = 798, well inside the sheet.
        for (int letter = 0; text && letter < 30; ++letter) {
            for (int y = 400; y < 420; ++y) {
                for (int x = 160 + letter * 22; x < 174 + letter * 22; ++x) {
                    sheet.setPixel(x, y, 0);
                }
            }
        }
        // The page is filled in through the reference to the entry just added, so it needs no
        // copying back.
        tramidoc::TPaginaImagen& page = pages.add();
        page.setImage(tramidoc::normalizeRaster(
            sheet.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)));
        // The resolution and depth are set by hand, as the sheet was drawn in memory and not read
        // from a file. Group 4 compression takes 1-bit pages only.
        page.Params.DpiX = 200;
        page.Params.DpiY = 200;
        page.Params.BitsPerSample = 1;
    }
    QFile file(path);
    // A file that cannot be opened and one that cannot be written end the program alike: a test
    // that went on would blame the import.
    if (!file.open(QIODevice::WriteOnly) || file.write(tramidoc::tiff::writeGroup4(pages)) < 0) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Takes the id as the program printed it, newline included: "7\n" gives 00000007.img. Valid only
// while images are kept in the embedded default's folder.
QString storedFile(const IsolatedEnvironment& env, const QString& id)
{
    return env.path(QStringLiteral("data/tramidoc/imagenes/%1.img")
                        .arg(id.trimmed().toInt(), 8, 10, QLatin1Char('0')));
}

// A PDF file of these objects, numbered from 1, with its cross-reference table.
QByteArray pdfOf(const QList<QByteArray>& objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    // The position of each object, in bytes from the start of the file, as the cross-reference
    // table needs them.
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at its "n 0 obj" line. The first is 9,
        // the length of "%PDF-1.4\n".
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // One entry more than there are objects: number 0 is the head of the list of free entries,
    // which the format requires.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // Each entry has to be 20 bytes long, since readers find an entry by multiplying: ten
        // digits, a blank, five digits, a blank, the letter, a blank and the newline. An offset of
        // 9 is written 0000000009.
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    // The root is given as object 1, so whoever calls this must put the catalogue first in the
    // list.
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A one-page A4 PDF with a black bar, as a scanner's software or a word processor writes one.
QByteArray onePagePdf()
{
    // Black, then a filled rectangle 400 wide and 40 high, in points, with its corner at 72, 700
    // counted from the bottom left of the sheet.
    const QByteArray content = "0 0 0 rg 72 700 400 40 re f\n";
    // The references between objects are written out, so their order matters: catalogue 1, page
    // tree 2, page 3, content 4. 595 x 842 points is A4. The length is taken from the content, so
    // the drawing may be changed without touching it.
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
    });
}

// A well-formed PDF whose page tree is empty.
QByteArray pagelessPdf()
{
    // Structure and cross-references are sound, so what an import refuses here is the lack of
    // pages and not a broken file.
    return pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

// A0 plans as a plotter's scanner gives them: each page one gray picture at 50 dpi, lines on
// slightly grey paper; rendered at 200 dpi a page takes 62 megapixels.
QString writeA0Plans(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A0));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Size, margins and resolution are set before the painter starts, because its viewport, from
    // which the picture's size is taken, follows from them: about 1655 x 2340 pixels for A0 at 50
    // dpi.
    writer.setResolution(50);
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    for (int i = 0; i < pages; ++i) {
        // The writer starts with a page already open; asking for one before the first picture
        // would leave a blank sheet in front.
        if (i > 0) {
            writer.newPage();
        }
        QImage scan(page.size(), QImage::Format_Grayscale8);
        scan.fill(QColor(236, 236, 236));
        QPainter draw(&scan);
        draw.setPen(QPen(Qt::black, 2));
        for (int line = 0; line < 60; ++line) {
            // The remainders keep each corner inside the picture, and i * 13 shifts the boxes
            // sideways so that no two of the few pages drawn here are equal.
            draw.drawRect((line * 97 + i * 13) % scan.width(), (line * 211) % scan.height(), 150,
                          90);
        }
        // Painting on the picture is ended before the picture is itself drawn into the PDF.
        draw.end();
        painter.drawImage(page, scan);
    }
    // Ending the painter finishes the PDF; without it the path returned would name an incomplete
    // file.
    painter.end();
    return path;
}

// The command line held to one core and short of memory: under the address sanitizer, whose
// shadow memory no address-space limit leaves room for, every allocation over 32 MB fails;
// otherwise its address space is limited to `limit` bytes.
Run ctlShortOfMemory(const QStringList& arguments, qint64 limit)
{
    // Looks for the first core this process may run on: when only 2 and 3 are allowed, the loop
    // stops at 2. Core 0 may be closed to it, in a container for instance. If the question itself
    // fails, core 0 is taken.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int core = 0;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        while (core < CPU_SETSIZE - 1 && !CPU_ISSET(core, &allowed)) {
            ++core;
        }
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#if defined(__SANITIZE_ADDRESS__)
    // Added after the options already in the environment, with the colon that separates them, so
    // those stay in force. Returning null lets the program see the failed allocation instead of
    // being ended by the sanitizer.
    environment.insert(
        QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) +
            QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=32"));
    // Zero tells the code that prepares the child to set no address-space limit.
    limit = 0;
#endif
    process.setProcessEnvironment(environment);
    // Runs in the child after the fork and before the program is started, so the core and the
    // limit bind the command and not the test. It should do no more than plain system calls; the
    // values are captured by copy.
    process.setChildProcessModifier([core, limit] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof one, &one);
        if (limit > 0) {
            // Soft and hard limit are equal, so the program cannot raise its own again.
            const rlimit space{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            setrlimit(RLIMIT_AS, &space);
        }
    });
    process.start(QStringLiteral(TRAMIDOCCTL_EXE), arguments);
    Run run;
    if (process.waitForFinished(120000)) {
        // A crash gives -1, which keeps it apart from the exit code 1 of a refusal reported by the
        // program itself.
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    } else {
        // After two minutes the command is ended, and waited for again so that it is gone before
        // its output is read.
        process.kill();
        process.waitForFinished();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// The shared installation in env_ starts empty and is filled as the tests go on;
// importListExportDelete writes out ids 1 and 2, so no test before it may import there. An
// environment created inside a test takes the place of the shared one for the commands run while
// it lives.
class TestCtlImages : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;

    // Everything a document needs besides its file. Only the number varies, so two imports with
    // the same number are duplicates and the second needs --duplicado. Country 858 is listed as
    // Uruguay.
    static QStringList entry(const QString& numero)
    {
        return {QStringLiteral("--tipo"),   QStringLiteral("1"),
                QStringLiteral("--numero"), numero,
                QStringLiteral("--fecha"),  QStringLiteral("15/03/2024"),
                QStringLiteral("--pais"),   QStringLiteral("858")};
    }

    // In `fresh`, a new embedded default holding one imported page for each number (ids 1, 2,
    // ...), and its catalogue opened in `catalogue`.
    static void installWith(IsolatedEnvironment& fresh, std::initializer_list<const char*> numbers,
                            tramidoc::DBConn& catalogue)
    {
        fresh.setVariable("ODBCINI", QFile::encodeName(fresh.path(QStringLiteral("odbc.ini"))));
        // A check that fails here returns from this helper only, not from the test that called it.
        // Callers therefore ask QTest::currentTestFailed() before they go on.
        QCOMPARE(ctl({QStringLiteral("init")}).code, 0);
        const QString bw = writePage(fresh.path(QStringLiteral("p.bmp")), QImage::Format_Mono);
        // Imported in the order given, so {"A-1", "A-2"} become documents 1 and 2.
        for (const char* numero : numbers) {
            const Run run =
                ctl(QStringList{QStringLiteral("import"), bw} + entry(QString::fromLatin1(numero)));
            QVERIFY2(run.code == 0, qPrintable(run.err));
        }
        // Opens the catalogue's file directly, for changes and checks the command line does not
        // offer. The connection belongs to the caller and stays open as long as the caller's
        // object lives.
        tramidoc::TDBParameters file;
        file.Path = fresh.path(QStringLiteral("data/tramidoc/tramidoc.db"));
        QVERIFY(catalogue.Connect(file));
    }

private slots:
    // Everything in the shared installation rests on this one init; the environment has to stand
    // before the scanner is chosen and the first command is run.
    void initTestCase()
    {
        env_ = tramidoc::test::ctlEnvironment();
        tramidoc::test::useSaneTestScanner();
        QCOMPARE(ctl({QStringLiteral("init")}).code, 0);
    }

    void cleanupTestCase() { env_.reset(); }

    // The README's everyday commands on an installation of their own, right after init.
    void readmeQuickStartOnAFreshInit()
    {
        // A separate installation, as the test depends on being the first to run init and on the
        // first document getting id 1.
        IsolatedEnvironment fresh;
        fresh.setVariable("ODBCINI", QFile::encodeName(fresh.path(QStringLiteral("odbc.ini"))));
        const Run init = ctl({QStringLiteral("init")});
        QCOMPARE(init.code, 0);
        // The newline in the expected text pins the end of the line, so a longer message that
        // starts the same does not pass.
        QVERIFY2(init.out.contains(QStringLiteral("Importación: páginas en blanco y negro\n")) &&
                     init.out.contains(QStringLiteral("Importación: páginas a 200 dpi\n")),
                 qPrintable(init.out));
        // A new installation straightens, drops blank pages and cleans borders and specks.
        for (const QString& line : {QStringLiteral("Importación: enderezar páginas\n"),
                                    QStringLiteral("Importación: quitar páginas en blanco\n"),
                                    QStringLiteral("Importación: limpiar bordes y manchas\n")}) {
            QVERIFY2(init.out.contains(line), qPrintable(init.out));
        }
        // Each setting is printed as its key, a tab and its value.
        const QString shown = ctl({QStringLiteral("config")}).out;
        for (const QString& key : {QStringLiteral("IMPORTACION/ENDEREZAR\t1\n"),
                                   QStringLiteral("IMPORTACION/QUITAR_BLANCAS\t1\n"),
                                   QStringLiteral("IMPORTACION/LIMPIAR\t1\n")}) {
            QVERIFY2(shown.contains(key), qPrintable(shown));
        }

        // A PDF page has a size but no resolution of its own. The 200 dpi checked further down
        // come from the import rule that init reported.
        const QString pdf = fresh.writeFile(QStringLiteral("factura.pdf"), onePagePdf());
        const Run imported =
            ctl({QStringLiteral("import"), pdf, QStringLiteral("--tipo"), QStringLiteral("1"),
                 QStringLiteral("--numero"), QStringLiteral("A-17"), QStringLiteral("--fecha"),
                 QStringLiteral("15/03/2024"), QStringLiteral("--pais"), QStringLiteral("858")});
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        // Only the new document's id is printed, which is what lets scripts and these tests pass
        // it on to other commands.
        QCOMPARE(imported.out, QStringLiteral("1\n"));
        const std::vector<Page> stored =
            tiffPages(fresh.path(QStringLiteral("data/tramidoc/imagenes/00000001.img")));
        QCOMPARE(stored.size(), size_t{1});
        QCOMPARE(stored.front().dpiX, 200);
        QCOMPARE(stored.front().dpiY, 200);
        // The columns are id, number, an empty one, date and country, separated by tabs.
        QCOMPARE(ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                      QStringLiteral("--desde"), QStringLiteral("01/03/2024")})
                     .out,
                 QStringLiteral("1\tA-17\t\t15/03/2024\tUruguay\n"));
        const Run declarant =
            ctl({QStringLiteral("declarant"), QStringLiteral("add"), QStringLiteral("--nombre"),
                 QStringLiteral("Importadora Sur"), QStringLiteral("--tipo-doc"),
                 QStringLiteral("4"), QStringLiteral("--nro-doc"), QStringLiteral("210000000019"),
                 QStringLiteral("--cert"), QStringLiteral("IMPORTADORA SUR")});
        QVERIFY2(declarant.code == 0, qPrintable(declarant.err));

        // A rule the person set is theirs: init again leaves it.
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("0")})
                     .code,
                 0);
        // With the colour rule already set, a second init reports no import rule at all and leaves
        // the 0 just written, which differs from what it would choose by itself.
        const Run again = ctl({QStringLiteral("init")});
        QCOMPARE(again.code, 0);
        QVERIFY(!again.out.contains(QStringLiteral("Importación")));
        QVERIFY(
            ctl({QStringLiteral("config")}).out.contains(QStringLiteral("IMPORTACION/COLOR\t0\n")));
    }

    // An installation from before the clean-up rules has its colour rule set: init, run again
    // after the upgrade, leaves the clean-up rules off.
    void anExistingInstallationKeepsTheCleanupRulesOff()
    {
        IsolatedEnvironment existing;
        existing.setVariable("ODBCINI",
                             QFile::encodeName(existing.path(QStringLiteral("odbc.ini"))));
        // Setting the colour rule before the first init is what makes the installation look like
        // an earlier one: init finds the rule there and takes the import rules as decided.
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("2")})
                     .code,
                 0);
        const Run init = ctl({QStringLiteral("init")});
        QCOMPARE(init.code, 0);
        // "en blanco" is looked for with its newline because the message about pages "en blanco y
        // negro" contains the same words.
        QVERIFY2(!init.out.contains(QStringLiteral("enderezar")) &&
                     !init.out.contains(QStringLiteral("en blanco\n")) &&
                     !init.out.contains(QStringLiteral("manchas")),
                 qPrintable(init.out));
        // Nothing between the tab and the newline means the key has no value, unlike a 0 that
        // someone set.
        const QString shown = ctl({QStringLiteral("config")}).out;
        QVERIFY2(shown.contains(QStringLiteral("IMPORTACION/ENDEREZAR\t\n")) &&
                     shown.contains(QStringLiteral("IMPORTACION/QUITAR_BLANCAS\t\n")) &&
                     shown.contains(QStringLiteral("IMPORTACION/LIMPIAR\t\n")),
                 qPrintable(shown));
        // Each is switched on as the dialog's check box would.
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/ENDEREZAR"), QStringLiteral("1")})
                     .code,
                 0);
        // The rule is a switch, so 2, which the colour rule accepts, is out of range here.
        const Run refused = ctl({QStringLiteral("config"), QStringLiteral("set"),
                                 QStringLiteral("IMPORTACION/LIMPIAR"), QStringLiteral("2")});
        QCOMPARE(refused.code, 1);
        QVERIFY2(
            refused.err.contains(QStringLiteral("IMPORTACION/LIMPIAR espera un número de 0 a 1")),
            qPrintable(refused.err));
    }

    void importListExportDelete()
    {
        const QString bw =
            writePage(env_->path(QStringLiteral("factura.bmp")), QImage::Format_Mono);
        // Must be the first import into the shared installation, since ids 1 and 2 are written out
        // from here to the end of the test.
        const Run imported =
            ctl(QStringList{QStringLiteral("import"), bw} + entry(QStringLiteral("F-1")));
        QCOMPARE(imported.code, 0);
        QCOMPARE(imported.out, QStringLiteral("1\n"));

        const Run listed =
            ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                 QStringLiteral("--desde"), QStringLiteral("01/01/2024")});
        QCOMPARE(listed.out, QStringLiteral("1\tF-1\t\t15/03/2024\tUruguay\n"));

        const QString tif = env_->path(QStringLiteral("copia.tif"));
        QCOMPARE(ctl({QStringLiteral("export"), QStringLiteral("1"), tif}).code, 0);
        // The copy holds the imported page, pixel for pixel, at its resolution.
        const std::vector<Page> exported = tiffPages(tif);
        QCOMPARE(exported.size(), size_t{1});
        // The source is read again from disk and both sides are compared in gray: conversion on
        // import, compression and export together may not change a pixel.
        QCOMPARE(exported.front().gray, QImage(bw).convertToFormat(QImage::Format_Grayscale8));
        QCOMPARE(exported.front().dpiX, 200);
        QCOMPARE(exported.front().dpiY, 200);
        // The stored file is where the embedded default keeps images, with the same page.
        const std::vector<Page> stored =
            tiffPages(env_->path(QStringLiteral("data/tramidoc/imagenes/00000001.img")));
        QCOMPARE(stored.size(), size_t{1});
        // Comparing with the export is enough, as that was just found equal to the source.
        QCOMPARE(stored.front().gray, exported.front().gray);

        // The same data again: refused unless asked for.
        const Run twin =
            ctl(QStringList{QStringLiteral("import"), bw} + entry(QStringLiteral("F-1")));
        QCOMPARE(twin.code, 1);
        QVERIFY(twin.err.contains(QStringLiteral("Ya existe un documento")));
        // Same file and same data; the option alone makes the difference, and the copy gets the
        // next id.
        const Run forced =
            ctl(QStringList{QStringLiteral("import"), bw, QStringLiteral("--duplicado")} +
                entry(QStringLiteral("F-1")));
        QCOMPARE(forced.out, QStringLiteral("2\n"));

        // Deletion takes the image file with the row, and document 1 with the same data is not
        // touched.
        QCOMPARE(ctl({QStringLiteral("delete"), QStringLiteral("2")}).code, 0);
        QVERIFY(!QFile::exists(env_->path(QStringLiteral("data/tramidoc/imagenes/00000002.img"))));
        // The target still holds the earlier export of document 1, so success is judged by the
        // exit code and the message, not by whether the file exists.
        const Run after = ctl({QStringLiteral("export"), QStringLiteral("2"), tif});
        QCOMPARE(after.code, 1);
        QVERIFY(
            after.err.contains(QStringLiteral("No se pudo obtener imagen del servidor. Imagen=2")));
    }

    // The list is written as it is read: accents as they are, and bytes another program stored
    // that are not UTF-8 as the replacement character, never raw to the terminal.
    void listWritesStoredTextAsUtf8()
    {
        IsolatedEnvironment fresh;
        {
            // The inner block closes this connection before the command line opens the same
            // catalogue.
            tramidoc::DBConn catalogue;
            installWith(fresh, {"A-1", "A-2"}, catalogue);
            // installWith may have stopped halfway; going on would only report follow-up errors
            // about missing documents.
            if (QTest::currentTestFailed()) {
                return;
            }
            tramidoc::TImpQuery cons(catalogue);
            cons.SQL() << QStringLiteral("update SCAN0002 set numero='Nº 7 ñandú' where id=1");
            cons.ExecSQL();
            // Assigning the list replaces the statement run before; << would have added to it. The
            // cast puts the bytes into the column as they are, and ff is one that UTF-8 text
            // cannot contain.
            cons.SQL() = QStringList{
                QStringLiteral("update SCAN0002 set numero=cast(x'46ff2d32' as text) where id=2")};
            cons.ExecSQL();
        }
        const Run listed =
            ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1")});
        QCOMPARE(listed.code, 0);
        // The newest document comes first, so the row with the replacement character stands above
        // the one with accents.
        QCOMPARE(listed.out, QStringLiteral("2\tF\uFFFD-2\t\t15/03/2024\tUruguay\n"
                                            "1\tNº 7 ñandú\t\t15/03/2024\tUruguay\n"));
    }

    // search --texto with the other criteria; delete takes the text with the document.
    void searchByTextAndDelete()
    {
        IsolatedEnvironment fresh;
        {
            tramidoc::DBConn catalogue;
            installWith(fresh, {"T-1", "T-2"}, catalogue);
            if (QTest::currentTestFailed()) {
                return;
            }
            tramidoc::TImpQuery cons(catalogue);
            // The texts are stored directly, so the search is tested without depending on how a
            // document's text is obtained. Both contain "exportación", and only the first one
            // "Perú".
            tramidoc::guardarTexto(cons, 1, QStringLiteral("Factura de exportación a Perú"));
            tramidoc::guardarTexto(cons, 2, QStringLiteral("Póliza de exportación"));
        }
        // A failure comes back as text with "error: " in front, so it cannot be taken for an empty
        // result. The program's own message starts the same way, hence the doubled word in the
        // refusal below.
        const auto search = [](const QStringList& options) {
            const Run run = ctl(QStringList{QStringLiteral("search")} + options);
            return run.code == 0 ? run.out : QStringLiteral("error: ") + run.err;
        };
        const QString first = QStringLiteral("1\tT-1\t\t15/03/2024\tUruguay\n");
        const QString second = QStringLiteral("2\tT-2\t\t15/03/2024\tUruguay\n");
        // Neither case nor accents count: EXPORTACION finds "exportación" in both, newest first.
        QCOMPARE(search({QStringLiteral("--texto"), QStringLiteral("EXPORTACION")}),
                 second + first);
        // All the words must be there; the second document has the first word but no "Perú".
        QCOMPARE(search({QStringLiteral("--texto"), QStringLiteral("exportación peru")}), first);
        // Text and number have to match together: the word alone would find both documents.
        QCOMPARE(search({QStringLiteral("--texto"), QStringLiteral("exportacion"),
                         QStringLiteral("--numero"), QStringLiteral("T-2")}),
                 second);
        // The word is in document 1, but that is of type 1, so the two criteria leave nothing,
        // which is an empty result and not an error.
        QCOMPARE(search({QStringLiteral("--texto"), QStringLiteral("peru"),
                         QStringLiteral("--tipo"), QStringLiteral("2")}),
                 QString());
        // Punctuation alone holds no word: refused rather than finding everything.
        QCOMPARE(search({QStringLiteral("--texto"), QStringLiteral("¿...?")}),
                 QStringLiteral("error: error: El texto a buscar no tiene ninguna palabra: "
                                "escriba al menos una letra o un número\n"));
        // A number is looked for as typed.
        QCOMPARE(search({QStringLiteral("--numero"), QStringLiteral("T_")}), QString());
        // Percent sign and underscore stand for other characters in an SQL pattern. Taken that
        // way, "%" would find both documents, and "T_" too; an empty result shows they are looked
        // for as themselves.
        QCOMPARE(search({QStringLiteral("--numero"), QStringLiteral("%")}), QString());
        // Part of a number is enough: "-2" finds T-2.
        QCOMPARE(search({QStringLiteral("--numero"), QStringLiteral("-2")}), second);
        QCOMPARE(ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                      QStringLiteral("--numero"), QStringLiteral("_")})
                     .out,
                 QString());

        QCOMPARE(ctl({QStringLiteral("delete"), QStringLiteral("1")}).code, 0);
        // Opened anew after the deletion, as the connection used to store the texts was closed
        // with its block.
        tramidoc::DBConn catalogue;
        tramidoc::TDBParameters file;
        file.Path = fresh.path(QStringLiteral("data/tramidoc/tramidoc.db"));
        QVERIFY(catalogue.Connect(file));
        tramidoc::TImpQuery cons(catalogue);
        QCOMPARE(tramidoc::leerTexto(cons, 1), std::nullopt);
        // Document 1 is gone and document 2 has its text, so none is left waiting for one. A row
        // left behind by the deletion would show up here.
        QCOMPARE(tramidoc::documentosSinTexto(cons, 10), QList<qint64>());
        QCOMPARE(tramidoc::leerTexto(cons, 2),
                 std::optional<QString>(QStringLiteral("Póliza de exportación")));
    }

    // The command killed at each moment of a deletion: the document is listed with its image
    // or is gone, and an image left behind is an orphan that `orphans --borrar` removes.
    void killedDeletionNeverLeavesARowWithoutItsImage_data()
    {
        // Each row names the moment of the kill and what must be found afterwards. The two flags
        // are not both true in any row: a document that stays has its image, and an image is an
        // orphan only once its document is gone.
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<bool>("documentStays");
        QTest::addColumn<bool>("orphanLeft");
        // Nothing was committed, so the rows are back when the catalogue is next opened, and the
        // image has not been touched yet.
        QTest::newRow("rows deleted, not committed")
            << QByteArray("eliminar-filas") << true << false;
        // The catalogue no longer knows the document but its file is still there, the one state
        // that needs cleaning up.
        QTest::newRow("rows committed") << QByteArray("eliminar-confirmado") << false << true;
        QTest::newRow("id held for the image") << QByteArray("eliminar-imagen") << false << true;
        // Row and file are both gone; only the hold on the id is left, and it must not get in the
        // way of the next import.
        QTest::newRow("image removed, id still held")
            << QByteArray("eliminar-imagen-quitada") << false << false;
    }

    void killedDeletionNeverLeavesARowWithoutItsImage()
    {
#ifndef TRAMIDOC_FAULT_POINTS
        QSKIP("the kill points are in the test build only");
#endif
        QFETCH(QByteArray, point);
        QFETCH(bool, documentStays);
        QFETCH(bool, orphanLeft);
        IsolatedEnvironment fresh;
        {
            // The block closes the test's connection, so that the killed command is the only one
            // working on the catalogue.
            tramidoc::DBConn catalogue;
            installWith(fresh, {"K-1"}, catalogue);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        const QString image = fresh.path(QStringLiteral("data/tramidoc/imagenes/00000001.img"));
        const QString tif = fresh.path(QStringLiteral("copia.tif"));
        // An orphan is listed by its id and its file name, separated by a tab.
        const QString orphan = QStringLiteral("1\t00000001.img\n");
        const QStringList list{QStringLiteral("list"), QStringLiteral("--carpeta"),
                               QStringLiteral("1")};
        QVERIFY(QFile::exists(image));

        // Set for the one command and cleared right after it; otherwise the later deletion in this
        // test would be killed as well.
        fresh.setVariable("TRAMIDOC_FAULT_POINT", point);
        const Run killed = ctl({QStringLiteral("delete"), QStringLiteral("1")});
        fresh.setVariable("TRAMIDOC_FAULT_POINT", std::nullopt);
        // Checked first: if the command had ended normally, the point was not reached and the
        // checks below would describe a plain deletion.
        QVERIFY2(killed.crashed, qPrintable(killed.err));

        const bool listed = ctl(list).out.contains(QStringLiteral("K-1"));
        QCOMPARE(listed, documentStays);
        // With "rows committed" this is false || true, so the file must be there; with "image
        // removed" it is false || false, so it must be gone.
        QCOMPARE(QFile::exists(image), documentStays || orphanLeft);
        // Export succeeds exactly when the document stays, so a listed document is also shown to
        // be readable.
        QCOMPARE(ctl({QStringLiteral("export"), QStringLiteral("1"), tif}).code == 0,
                 documentStays);
        QCOMPARE(ctl({QStringLiteral("orphans")}).out, orphanLeft ? orphan : QString());

        // Prints what it removes, and having nothing to remove is no failure.
        const Run cleaned = ctl({QStringLiteral("orphans"), QStringLiteral("--borrar")});
        QCOMPARE(cleaned.code, 0);
        QCOMPARE(cleaned.out, orphanLeft ? orphan : QString());
        // The cleaning may take the orphan only: the image of a document that survived the kill
        // has to be there still.
        QCOMPARE(QFile::exists(image), documentStays);
        QCOMPARE(ctl({QStringLiteral("orphans")}).out, QString());
        // The surviving document can be deleted normally, so the interrupted attempt left nothing
        // that blocks a second one. After this the installation is empty in all the cases.
        if (documentStays) {
            QCOMPARE(ctl({QStringLiteral("delete"), QStringLiteral("1")}).code, 0);
            QVERIFY(!QFile::exists(image));
        }
        // No row was left holding the id: the next import takes it, with its image.
        const QString bw = writePage(fresh.path(QStringLiteral("q.bmp")), QImage::Format_Mono);
        const Run next =
            ctl(QStringList{QStringLiteral("import"), bw} + entry(QStringLiteral("K-2")));
        // Id 1 again, as no document is left. Had the hold of the killed command outlived it, a
        // different id or an error would come out.
        QCOMPARE(next.out, QStringLiteral("1\n"));
        QCOMPARE(ctl(list).out, QStringLiteral("1\tK-2\t\t15/03/2024\tUruguay\n"));
        QVERIFY(QFile::exists(image));
    }

    // A catalogue locked by another workstation refuses the deletion: the document stays whole.
    void lockedCatalogueRefusesTheDeletion()
    {
        IsolatedEnvironment fresh;
        // Declared in the test itself and not in an inner block, unlike in the other tests: this
        // connection plays the other workstation and must stay open to hold the lock.
        tramidoc::DBConn catalogue;
        installWith(fresh, {"L-1"}, catalogue);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("BASEDATOS/ESPERA_BLOQUEO"), QStringLiteral("0")})
                     .code,
                 0);
        const QString image = fresh.path(QStringLiteral("data/tramidoc/imagenes/00000001.img"));
        tramidoc::TImpQuery cons(catalogue);
        // Takes the lock at once, without changing anything, and keeps it until the transaction
        // ends.
        cons.SQL() = QStringList{QStringLiteral("begin exclusive")};
        cons.ExecSQL();
        const Run refused = ctl({QStringLiteral("delete"), QStringLiteral("1")});
        // Released straight after the command and before any check, since a failing check returns
        // at once, and the list and export below need the catalogue free.
        cons.SQL() = QStringList{QStringLiteral("rollback")};
        cons.ExecSQL();
        QCOMPARE(refused.code, 1);
        // The image must not go before the catalogue agrees to the deletion; here it refused, so
        // file, row and export all have to work as before.
        QVERIFY(QFile::exists(image));
        QVERIFY(ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1")})
                    .out.contains(QStringLiteral("L-1")));
        QCOMPARE(ctl({QStringLiteral("export"), QStringLiteral("1"),
                      fresh.path(QStringLiteral("copia.tif"))})
                     .code,
                 0);
        QCOMPARE(ctl({QStringLiteral("orphans")}).out, QString());
    }

    void refusals_data()
    {
        // The arguments stand for everything after the file, so each row decides which data is
        // missing.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("pdf"); // the file imported; empty: a black-and-white page
        // Date and country are missing too, yet the type is what is reported. The rows show the
        // order of the checks: type, number, date and then country, each with the earlier ones in
        // order.
        QTest::newRow("no type") << QStringList{QStringLiteral("--numero"), QStringLiteral("X")}
                                 << QStringLiteral("Debe seleccionar tipo de Documento")
                                 << QByteArray();
        QTest::newRow("unknown type")
            << QStringList{QStringLiteral("--tipo"), QStringLiteral("777"),
                           QStringLiteral("--numero"), QStringLiteral("X")}
            << QStringLiteral("No existe el tipo de documento 777") << QByteArray();
        QTest::newRow("blank number")
            << QStringList{QStringLiteral("--tipo"), QStringLiteral("1"),
                           QStringLiteral("--numero"), QStringLiteral("  ")}
            << QStringLiteral("Debe indicar número del Documento") << QByteArray();
        // Day, month and year are each plausible; only together do they name no day.
        QTest::newRow("impossible date")
            << QStringList{QStringLiteral("--tipo"),   QStringLiteral("1"),
                           QStringLiteral("--numero"), QStringLiteral("X"),
                           QStringLiteral("--fecha"),  QStringLiteral("31/02/2024")}
            << QStringLiteral("Fecha del Documento invalida") << QByteArray();
        // The date is a real one here, which leaves the country as the first thing missing.
        QTest::newRow("no country")
            << QStringList{QStringLiteral("--tipo"),   QStringLiteral("1"),
                           QStringLiteral("--numero"), QStringLiteral("X"),
                           QStringLiteral("--fecha"),  QStringLiteral("01/02/2024")}
            << QStringLiteral("Debe seleccionar Pais del emisor del Documento") << QByteArray();
        // What would split the listing's rows or reach a terminal raw.
        QTest::newRow("tab in the number")
            << entry(QStringLiteral("A\tB"))
            << QStringLiteral("El campo Numero no admite caracteres de control") << QByteArray();
        QTest::newRow("escape in the number")
            << entry(QStringLiteral("A\x1b[2JB"))
            << QStringLiteral("El campo Numero no admite caracteres de control") << QByteArray();
        // The rest of the entry is complete, so the remarks alone cause the refusal.
        QTest::newRow("escape in the remarks")
            << entry(QStringLiteral("V-2")) +
                   QStringList{QStringLiteral("--obs"), QStringLiteral("linea\x1b]0;x\x07")}
            << QStringLiteral("El campo Obs. no admite caracteres de control") << QByteArray();
        // The last day before the limit, with the country given so that nothing else is wrong.
        QTest::newRow("date before 1900")
            << QStringList{QStringLiteral("--tipo"),   QStringLiteral("1"),
                           QStringLiteral("--numero"), QStringLiteral("X"),
                           QStringLiteral("--fecha"),  QStringLiteral("31/12/1899"),
                           QStringLiteral("--pais"),   QStringLiteral("858")}
            << QStringLiteral("Fecha del Documento invalida") << QByteArray();
        // A document keeps at least one page.
        QTest::newRow("a file with no page")
            << entry(QStringLiteral("V-1")) << QStringLiteral("no tiene páginas") << pagelessPdf();
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFETCH(QByteArray, pdf);
        // Most rows import an ordinary page so that the data alone can be at fault; the last one
        // turns it round, with complete data and a faulty file.
        const QString file =
            pdf.isEmpty() ? writePage(env_->path(QStringLiteral("bw.bmp")), QImage::Format_Mono)
                          : env_->writeFile(QStringLiteral("vacio.pdf"), pdf);
        // A start date far back lists the documents other tests stored too, so the comparison
        // holds whatever ran before.
        const auto pending = [] {
            return ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                        QStringLiteral("--desde"), QStringLiteral("01/01/2000")})
                .out;
        };
        const QString before = pending();
        const Run run = ctl(QStringList{QStringLiteral("import"), file} + arguments);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(pending(), before); // nothing stored
    }

    // Short of memory, a PDF's page is an error that stops the import: never a page of one
    // pixel or a blank one stored in its place.
    void aPdfPageShortOfMemoryStopsTheImport()
    {
        // Two files for two purposes: the invoice finds out how much memory a normal import needs,
        // and the plans then ask for far more than that.
        const QString invoice = env_->writeFile(QStringLiteral("factura.pdf"), onePagePdf());
        const QString plans = writeA0Plans(env_->path(QStringLiteral("planos.pdf")), 3);
        // The least address space, in steps of 32 MB, that imports an A4 page: an A0 page takes
        // 16 times its raster more.
        qint64 limit = 0;
#if !defined(__SANITIZE_ADDRESS__)
        constexpr qint64 kStep = qint64{32} * 1024 * 1024;
        // Tries 64 MB, 96 MB and so on up to 8 GB, and ends with the first import that succeeds,
        // since limit is then no longer 0. Measuring it keeps the test independent of the platform
        // and the size of its libraries.
        for (qint64 tried = 2 * kStep; tried <= 256 * kStep && limit == 0; tried += kStep) {
            const Run run = ctlShortOfMemory(QStringList{QStringLiteral("import"), invoice} +
                                                 entry(QStringLiteral("A4-1")),
                                             tried);
            if (run.code == 0) {
                limit = tried;
            }
        }
        // Without a limit found, the run below would have none set and would prove nothing.
        QVERIFY(limit > 0);
#endif
        const auto listed = [] {
            return ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                        QStringLiteral("--desde"), QStringLiteral("01/01/2000")})
                .out;
        };
        // Taken after the search, because the attempt that succeeded has stored A4-1.
        const QString before = listed();
        // Enough memory to start, read the settings and import an A4 page, so what fails is the
        // large page. Under the sanitizer limit is 0 and the 32 MB for one allocation do the work:
        // 62 megapixels do not fit, even at one byte each.
        const Run run = ctlShortOfMemory(
            QStringList{QStringLiteral("import"), plans} + entry(QStringLiteral("PL-1")), limit);
        // Exactly 1, the program's own refusal; a crash for want of memory gives -1 and does not
        // pass.
        QVERIFY2(run.code == 1, qPrintable(run.out + run.err));
        QVERIFY2(
            run.err.contains(QStringLiteral("No hay memoria suficiente para leer la página 1")),
            qPrintable(run.err));
        QCOMPARE(listed(), before); // nothing stored
    }

    void proformaNumber_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("number"); // the --numero option, if any
        QTest::addColumn<QString>("stored");     // empty: refused
        // A number typed by the person, used once without a channel and once with one.
        const QStringList own{QStringLiteral("--numero"), QStringLiteral("P-7")};
        QTest::newRow("no channel, no number: the fixed one") << "0" << QStringList() << "PROFORMA";
        // Refused even though the number itself is fine: it is not the fixed one.
        QTest::newRow("no channel, a number of its own") << "0" << own << QString();
        QTest::newRow("via Rade, a number of its own") << "1" << own << "P-7";
    }

    // A PROFORMA type's number is "PROFORMA" while no channel is chosen, as the editor locks it.
    void proformaNumber()
    {
        QFETCH(QString, channel);
        QFETCH(QStringList, number);
        QFETCH(QString, stored);
        // Returns the exit code, which the test checks when it sets the channel and the guard
        // below ignores.
        const auto setChannel = [](const QString& value) {
            return ctl({QStringLiteral("config"), QStringLiteral("set"),
                        QStringLiteral("TIPO_ENVIO/VAN"), value})
                .code;
        };
        QCOMPARE(setChannel(channel), 0);
        // Puts the channel back however the test ends, through a failed check or the early return
        // for a refusal. The shared installation would otherwise keep the channel for the tests
        // after it.
        const auto noChannel = qScopeGuard([&setChannel] { setChannel(QStringLiteral("0")); });
        {
            // The reference data is a file apart from the catalogue. The block closes it before
            // the import reads it.
            tramidoc::DBConn reference;
            tramidoc::TDBParameters file;
            file.Path = env_->path(QStringLiteral("data/tramidoc/aduana.db"));
            QVERIFY(reference.Connect(file));
            for (const char* table : {"DUA00150", "DUA00175"}) {
                tramidoc::TImpQuery q(reference);
                // Removed before it is added, because this code runs for each data row and type 20
                // is there already from the second one on.
                q.SQL()
                    << QStringLiteral("delete from %1 where codigo=20").arg(QLatin1String(table));
                q.ExecSQL();
                // << adds to the statement, so without clearing it the delete would still stand in
                // front of the insert.
                q.SQL().clear();
                q.SQL() << QStringLiteral("insert into %1 (codigo,nombre,codigo_dna) values "
                                          "(20,'Factura proforma','PROF')")
                               .arg(QLatin1String(table));
                q.ExecSQL();
            }
        }
        const QString bw =
            writePage(env_->path(QStringLiteral("proforma.bmp")), QImage::Format_Mono);
        // --duplicado keeps an earlier document with the same data, possible with a number that is
        // fixed, from deciding the result.
        const Run run = ctl(QStringList{QStringLiteral("import"), bw, QStringLiteral("--tipo"),
                                        QStringLiteral("20"), QStringLiteral("--fecha"),
                                        QStringLiteral("15/03/2024"), QStringLiteral("--pais"),
                                        QStringLiteral("858"), QStringLiteral("--duplicado")} +
                            number);
        // An empty expectation means refused: the message is checked and the test ends there, as
        // there is no document to list.
        if (stored.isEmpty()) {
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.contains(QStringLiteral("es \"PROFORMA\" mientras no se elija el "
                                                     "canal de envío")),
                     qPrintable(run.err));
            return;
        }
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Uses --folder where the other listings have --carpeta; both names are accepted.
        const QString listed = ctl({QStringLiteral("list"), QStringLiteral("--folder"),
                                    QStringLiteral("1"), QStringLiteral("--numero"), stored})
                                   .out;
        // Id and number are looked for together, id first, so that an older document with the same
        // number cannot satisfy the check.
        QVERIFY2(
            listed.contains(run.out.trimmed() + QLatin1Char('\t') + stored + QLatin1Char('\t')),
            qPrintable(listed));
    }

    void manualNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("zero") << "0" << QString();
        QTest::newRow("letters") << "4a7" << QString();
        // Only digits, but above 2147483647, the largest 32-bit integer: it must be refused and
        // not cut down to some other number.
        QTest::newRow("beyond an integer") << "99999999999" << QString();
        // Blanks around the digits are dropped, and 47 is what gets stored.
        QTest::newRow("blanks around") << " 47 "
                                       << "47";
    }

    // "number" refuses what "Numerar DNA Manual" refuses, and stores what it stores.
    void manualNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        const QString bw = writePage(env_->path(QStringLiteral("manual.bmp")), QImage::Format_Mono);
        // The row's name is part of the number, as in "M-zero", so the rows import different
        // documents and none is refused as a duplicate.
        const Run imported =
            ctl(QStringList{QStringLiteral("import"), bw} +
                entry(QStringLiteral("M-") + QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        const QString id = imported.out.trimmed();
        const Run run = ctl({QStringLiteral("number"), id, typed});
        QCOMPARE(run.code, stored.isEmpty() ? 1 : 0);
        QCOMPARE(run.err.contains(QStringLiteral("Número Incorrecto de DNA")), stored.isEmpty());
        // The note tells whether the number was taken: a document without one prints an empty
        // line, and a refused number must leave it that way.
        QCOMPARE(ctl({QStringLiteral("note"), id}).out,
                 stored.isEmpty() ? QStringLiteral("\n")
                                  : QStringLiteral("Numerada Manualmente\n"));
        // Folder 4 is where a document appears once it has its number; a refused one may not show
        // up there.
        const QString numbered =
            ctl({QStringLiteral("list"), QStringLiteral("--folder"), QStringLiteral("4")}).out;
        QCOMPARE(numbered.contains(id + QLatin1Char('\t')), !stored.isEmpty());
        if (!stored.isEmpty()) {
            // The tabs on both sides make sure that 47 is a whole column and has lost its blanks.
            QVERIFY2(numbered.contains(QLatin1Char('\t') + stored + QLatin1Char('\t')),
                     qPrintable(numbered));
        }
    }

    void grayPageIsRefusedUnlessTheRuleTurnsIt()
    {
        const QString gray =
            writePage(env_->path(QStringLiteral("gris.bmp")), QImage::Format_Grayscale8);
        // Sets the rule itself, because init chose another value for a new installation.
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("0")})
                     .code,
                 0);
        const Run refused =
            ctl(QStringList{QStringLiteral("import"), gray} + entry(QStringLiteral("G-1")));
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Pagina 1 - Imagen en 8 bits de color")),
                 qPrintable(refused.err));
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("2")})
                     .code,
                 0);
        // The same number as the refused attempt and no --duplicado: it would be turned down if
        // that attempt had stored anything.
        const Run turned =
            ctl(QStringList{QStringLiteral("import"), gray} + entry(QStringLiteral("G-1")));
        QCOMPARE(turned.code, 0);
        // Left at 0 for the later tests, which share these settings.
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("0")})
                     .code,
                 0);
    }

    // What is stored: the pending documents' list and the image files.
    [[nodiscard]] QString storedState() const
    {
        // Rows and files go into one text, so a row without its image changes it just as a file
        // without its row does. The files come sorted by name, which makes two calls comparable.
        const QString listed =
            ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                 QStringLiteral("--desde"), QStringLiteral("01/01/2000")})
                .out;
        return listed + QDir(env_->path(QStringLiteral("data/tramidoc/imagenes")))
                            .entryList(QDir::Files)
                            .join(QLatin1Char(' '));
    }

    // A file cut inside a page's data is refused with its page named, and nothing is stored.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("page");
        // Only needed while the damaged files are made: each row carries its bytes, so the folder
        // may go when this function ends.
        const IsolatedEnvironment scratch;
        for (const tramidoc::test::DamagedImage& cut :
             tramidoc::test::damagedImages(scratch.path({}))) {
            QTest::newRow(qPrintable(cut.label)) << cut.data << cut.page;
        }
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, page);
        // Each row writes its bytes over the same name; nothing is left to tell them apart but the
        // data.
        const QString file = env_->writeFile(QStringLiteral("cortado.img"), data);
        const QString before = storedState();
        // With --duplicado a twin of an earlier document cannot be the reason, so the refusal must
        // come from the damage.
        const Run run =
            ctl(QStringList{QStringLiteral("import"), file, QStringLiteral("--duplicado")} +
                entry(QStringLiteral("D-1")));
        QCOMPARE(run.code, 1);
        // The expected message is built from this file's path and the page given by the row, so
        // naming the wrong page fails.
        QVERIFY2(run.err.contains(tramidoc::test::damagedMessage(file, page)), qPrintable(run.err));
        QCOMPARE(storedState(), before);
    }

    // A stored image damaged after it was saved is named when read back, never shown half.
    void damagedStoredImageIsNamed()
    {
        const QString bw = writePage(env_->path(QStringLiteral("entera.bmp")), QImage::Format_Mono);
        const Run imported =
            ctl(QStringList{QStringLiteral("import"), bw, QStringLiteral("--duplicado")} +
                entry(QStringLiteral("E-1")));
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        // The path is worked out from the id printed, since it depends on how many documents came
        // before: id 12 is 00000012.img.
        const QString stored =
            env_->path(QStringLiteral("data/tramidoc/imagenes/%1.img")
                           .arg(imported.out.trimmed().toInt(), 8, 10, QLatin1Char('0')));
        const IsolatedEnvironment scratch;
        // Cut data in the compression Group 4, for a 1-bit page, so the reader gets as far as the
        // page and fails inside its data.
        const tramidoc::test::DamagedImage cut = tramidoc::test::tiffCutInStrip(
            scratch.path({}), QImage::Format_Mono, COMPRESSION_CCITTFAX4, 0.5);
        QFile file(stored);
        // Overwritten in place, behind the program's back: the catalogue's row stays as it was and
        // still points to this file.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(cut.data), cut.data.size());
        // Closed so that the bytes are on disk before the command reads them.
        file.close();

        const QString copy = env_->path(QStringLiteral("copia-danada.tif"));
        const Run exported = ctl({QStringLiteral("export"), imported.out.trimmed(), copy});
        QCOMPARE(exported.code, 1);
        // The path named must be the stored image's and not the one the copy was to get, as that
        // is the file to be looked after.
        QVERIFY2(exported.err.contains(stored) &&
                     exported.err.contains(QStringLiteral("está dañado o incompleto (página 1)")),
                 qPrintable(exported.err));
        // No half-written copy may remain that could be taken for a good one.
        QVERIFY(!QFile::exists(copy));
    }

    // A name that is not valid text is opened by its bytes; what is not a regular file is said.
    void fileNames_data()
    {
        // Bytes and not text: these names cannot be held in a QString without losing what they
        // are.
        QTest::addColumn<QByteArray>("name"); // inside the environment; empty: /dev/null
        QTest::addColumn<QString>("kind");    // "file", "folder", "fifo", "device", "none"
        QTest::addColumn<QString>("message"); // empty: imported
        // E9 followed by a dot is no valid UTF-8, though it is a letter in Latin-1.
        QTest::newRow("latin-1 name") << QByteArray("factura-\xE9.bmp") << "file" << QString();
        QTest::newRow("bytes no text has")
            << QByteArray("scan-\xFF\xFE.bmp") << "file" << QString();
        // No file is made for this one. The expected text stops where the name would begin, since
        // how such a name is shown is not settled here.
        QTest::newRow("missing latin-1 name") << QByteArray("otra-\xE9.bmp") << "none"
                                              << QStringLiteral("No se encuentra el archivo ");
        QTest::newRow("folder") << QByteArray("carpeta") << "folder"
                                << QStringLiteral("no es un archivo común");
        QTest::newRow("fifo") << QByteArray("tuberia") << "fifo"
                              << QStringLiteral("no es un archivo común");
        // The only row with an empty name, which stands for a path outside the environment.
        QTest::newRow("device") << QByteArray() << "device"
                                << QStringLiteral("El archivo /dev/null no es un archivo común");
    }

    void fileNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Put together from bytes all along; going through a QString would change the name before
        // it reached the system.
        const QByteArray path = name.isEmpty() ? QByteArray("/dev/null")
                                               : QFile::encodeName(env_->path({})) + '/' + name;
        if (kind == QStringLiteral("file")) {
            const QString page =
                writePage(env_->path(QStringLiteral("pagina.bmp")), QImage::Format_Mono);
            // The page is written under a plain name first and then renamed with the system's
            // call, because QImage takes a text path and this one takes bytes as they are.
            QCOMPARE(::rename(QFile::encodeName(page).constData(), path.constData()), 0);
        } else if (kind == QStringLiteral("folder")) {
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
        } else if (kind == QStringLiteral("fifo")) {
            // Nobody writes to this pipe, so a program that simply opened it to read would hang;
            // the command has to look at the kind of file first.
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        }
        QString escaped;
        // Each byte becomes a backslash, a 0 and three octal digits, the form printf's %b turns
        // back: E9 is written \0351 and a slash \0057. The script is thus plain ASCII, and quotes
        // or blanks in a path cannot break it. In it "$0" is the program, the argument after the
        // script, and the double quotes keep the name one argument.
        for (const char byte : path) {
            escaped +=
                QStringLiteral("\\0%1").arg(static_cast<uchar>(byte), 3, 8, QLatin1Char('0'));
        }
        const QString before = storedState();
        // Through the shell: QProcess would turn the name into text first.
        const Run run = tramidoc::test::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" import \"$(printf '%b' '") + escaped +
                 QStringLiteral("')\" --duplicado --tipo 1 --numero N-1 --fecha 15/03/2024 "
                                "--pais 858"),
             QStringLiteral(TRAMIDOCCTL_EXE)});
        if (message.isEmpty()) {
            QVERIFY2(run.code == 0, qPrintable(run.err));
            QVERIFY(run.out.trimmed().toInt() > 0);
            // The name is accepted only if something was really stored, not merely because the
            // exit code says so.
            QVERIFY(storedState() != before);
        } else {
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.contains(message), qPrintable(run.err));
            QCOMPARE(storedState(), before);
        }
    }

    void scanFromTheTestScanner()
    {
        // No scanner has been set in the shared installation, so the command has nothing to scan
        // with and must say so.
        const Run none = ctl(QStringList{QStringLiteral("scan")} + entry(QStringLiteral("S-1")));
        QCOMPARE(none.code, 1);
        QVERIFY(none.err.contains(QStringLiteral("Debe indicar Escaner en la configuracion")));
        const Run scanned = ctl(QStringList{QStringLiteral("scan"), QStringLiteral("--escaner"),
                                            QStringLiteral("test:0")} +
                                entry(QStringLiteral("S-1")));
        QVERIFY2(scanned.code == 0, qPrintable(scanned.err));
        // Any positive id will do, because the number of documents stored before is not fixed.
        QVERIFY(scanned.out.trimmed().toInt() > 0);
    }

    void aFaultyScannerFailsTheScanWithItsMessage_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QString>("message");
        // The 2 seconds in the message are those the test sets for this row; the two must be
        // changed together.
        QTest::newRow("hang") << QByteArray("hang-read 2\n")
                              << "el escáner no envió datos en 2 segundos";
        QTest::newRow("crash") << QByteArray("crash-start 1\n")
                               << "el programa del escáner terminó de forma inesperada";
        QTest::newRow("jam") << QByteArray("jam 3\n") << "papel atascado en el alimentador";
    }

    void aFaultyScannerFailsTheScanWithItsMessage()
    {
        QFETCH(QByteArray, faults);
        QFETCH(QString, message);
        // Replaces the test scanner for this run only; its device is the "tramitest:0" asked for
        // below.
        tramidoc::test::useFaultyScanner(faults);
        // The command line reads the settings under the program's name.
        const auto silence = [](const QString& seconds) {
            tramidoc::salvo_ini(QStringLiteral("tramidoc"),
                                QString::fromLatin1(tramidoc::kScanSilence.section),
                                QString::fromLatin1(tramidoc::kScanSilence.name), seconds);
        };
        // Only the row that hangs needs a short wait, so that the test does not sit through the
        // usual one. The name of the fault decides, so a new hanging row has to start with "hang"
        // too.
        silence(faults.startsWith("hang") ? QStringLiteral("2") : QString());
        const QStringList list{QStringLiteral("list"), QStringLiteral("--carpeta"),
                               QStringLiteral("1"), QStringLiteral("--desde"),
                               QStringLiteral("01/01/2000")};
        const Run before = ctl(list);
        const Run scan = ctl(QStringList{QStringLiteral("scan"), QStringLiteral("--escaner"),
                                         QStringLiteral("tramitest:0")} +
                             entry(QStringLiteral("F-1")));
        // Wait and scanner are put back before the first check: a failing check returns at once
        // and would leave both to the tests that follow.
        silence({});
        tramidoc::test::useSaneTestScanner();
        QCOMPARE(scan.code, 1);
        QVERIFY2(scan.err.contains(QStringLiteral("No se pudo escanear con \"tramitest:0\": ") +
                                   message),
                 qPrintable(scan.err));
        // Nothing was stored.
        QCOMPARE(ctl(list).out, before.out);
    }

    void imageServerFailures()
    {
        const QString root = env_->path(QStringLiteral("ftp"));
        QVERIFY(QDir().mkpath(root));
        // Runs inside the test and keeps what it receives under root, so the test can look at the
        // images directly.
        tramidoc::test::FtpServer server(root, QStringLiteral("scan"), QStringLiteral("bien"));
        QVERIFY2(server.started(), qPrintable(server.error()));
        // Returns the exit code, for each use to check that the setting was taken.
        auto set = [](const QString& key, const QString& value) {
            return ctl({QStringLiteral("config"), QStringLiteral("set"), key, value}).code;
        };
        // From here on images go to the server instead of the local folder. The last line of the
        // test turns this back.
        QCOMPARE(set(QStringLiteral("tipo_store"), QStringLiteral("0")), 0);
        QCOMPARE(set(QStringLiteral("ipserver"), QStringLiteral("127.0.0.1")), 0);
        // Known only once the server has started, so it cannot be a constant.
        QCOMPARE(set(QStringLiteral("port"), QString::number(server.port())), 0);
        // Passwords are taken from standard input only.
        QCOMPARE(tramidoc::test::runProgram(QStringLiteral(TRAMIDOCCTL_EXE),
                                            {QStringLiteral("config"), QStringLiteral("secret"),
                                             QStringLiteral("PASSFTP")},
                                            "bien\n")
                     .code,
                 0);
        const QString bw = writePage(env_->path(QStringLiteral("ftp.bmp")), QImage::Format_Mono);
        // Lists the catalogue, which stays local: only the images are on the server, and a row
        // without its image would show up here.
        auto listed = [] {
            return ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                        QStringLiteral("--desde"), QStringLiteral("01/01/2024")})
                .out;
        };

        // The connection drops in the middle of the upload: the import fails and leaves no row.
        QCOMPARE(set(QStringLiteral("CONFIGURACION/USERFTP"),
                     QString::fromLatin1(tramidoc::test::FtpServer::kDroppingUser)),
                 0);
        const Run dropped =
            ctl(QStringList{QStringLiteral("import"), bw} + entry(QStringLiteral("FTP-1")));
        QCOMPARE(dropped.code, 1);
        QVERIFY2(dropped.err.contains(QStringLiteral("Error: No se pudo enviar")),
                 qPrintable(dropped.err));
        // A row here would be a document whose image never arrived.
        QVERIFY(!listed().contains(QStringLiteral("FTP-1")));

        // An account that may store but not rename still saves; it may not delete either, so
        // the document stays whole.
        QCOMPARE(set(QStringLiteral("CONFIGURACION/USERFTP"),
                     QString::fromLatin1(tramidoc::test::FtpServer::kStoreOnlyUser)),
                 0);
        const Run stored =
            ctl(QStringList{QStringLiteral("import"), bw} + entry(QStringLiteral("FTP-2")));
        QVERIFY2(stored.code == 0, qPrintable(stored.err));
        const QString id = stored.out.trimmed();
        // The same eight-digit name as in the local folder, directly under the server's root.
        const QString image =
            root + QStringLiteral("/%1.img").arg(id.toInt(), 8, 10, QLatin1Char('0'));
        QVERIFY(QFile::exists(image));
        // The document goes; its image stays as an orphan, told, until an account that may
        // delete removes it.
        const Run deleted = ctl({QStringLiteral("delete"), id});
        // Success, because the document is gone as asked; the image that stayed behind is reported
        // on the error output.
        QCOMPARE(deleted.code, 0);
        QVERIFY2(deleted.err.contains(QStringLiteral("se borró, pero su imagen quedó")),
                 qPrintable(deleted.err));
        QVERIFY(QFile::exists(image));
        QVERIFY(!listed().contains(QStringLiteral("FTP-2")));
        const QString orphan =
            id + QStringLiteral("\t") + QFileInfo(image).fileName() + QLatin1Char('\n');
        QCOMPARE(ctl({QStringLiteral("orphans")}).out, orphan);
        // Still the account that may not delete, so the cleaning fails, says so with its exit code
        // and leaves the image where it was.
        const Run kept = ctl({QStringLiteral("orphans"), QStringLiteral("--borrar")});
        QCOMPARE(kept.code, 1);
        QVERIFY(QFile::exists(image));
        // The same server and password with an account that may delete; nothing else changes
        // between the two attempts.
        QCOMPARE(set(QStringLiteral("CONFIGURACION/USERFTP"), QStringLiteral("scan")), 0);
        const Run removed = ctl({QStringLiteral("orphans"), QStringLiteral("--borrar")});
        QCOMPARE(removed.code, 0);
        // The orphan was still known after the failed attempt and is printed as it is removed.
        QCOMPARE(removed.out, orphan);
        QVERIFY(!QFile::exists(image));
        QCOMPARE(ctl({QStringLiteral("orphans")}).out, QString());

        // The server is down: the import fails.
        server.stop();
        const Run down =
            ctl(QStringList{QStringLiteral("import"), bw} + entry(QStringLiteral("FTP-3")));
        // The server object exists but no longer answers, so this covers a failed connection,
        // where the first case covered one lost halfway.
        QCOMPARE(down.code, 1);
        QVERIFY2(down.err.contains(QStringLiteral("Error: ")), qPrintable(down.err));
        QVERIFY(!listed().contains(QStringLiteral("FTP-3")));
        // Back to the local folder, on which blankPagesNamedAndRemoved relies when it opens the
        // stored file.
        QCOMPARE(set(QStringLiteral("tipo_store"), QStringLiteral("1")), 0);
    }

    // With the rules of a new installation, import names the blank pages it removes and stores
    // the others; --conservar-blancas stores them all.
    void blankPagesNamedAndRemoved_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QList<bool>>("sheets");
        QTest::addColumn<QString>("named");
        QTest::addColumn<int>("stored");
        // Pages are numbered as in the file, from 1, and not anew after each removal: with 2 gone,
        // the other blank one is still called 4. Two of the four sheets remain.
        QTest::newRow("removed") << QStringList{} << QList<bool>{true, false, true, false}
                                 << QStringLiteral(
                                        "Pagina 2 en blanco: quitada (--conservar-blancas "
                                        "la guarda)\nPagina 4 en blanco: quitada "
                                        "(--conservar-blancas la guarda)\n")
                                 << 2;
        // An empty expectation means that no blank page may be mentioned at all.
        QTest::newRow("kept") << QStringList{QStringLiteral("--conservar-blancas")}
                              << QList<bool>{true, false, true, false} << QString() << 4;
        // Every page blank: the first stays, the others go.
        QTest::newRow("never every page")
            << QStringList{} << QList<bool>{false, false}
            << QStringLiteral("Pagina 2 en blanco: quitada (--conservar-blancas la guarda)\n") << 1;
    }

    void blankPagesNamedAndRemoved()
    {
        QFETCH(QStringList, extra);
        QFETCH(QList<bool>, sheets);
        QFETCH(QString, named);
        QFETCH(int, stored);
        // Written over for each row; the stored copy is a file of its own.
        const QString tif = writeSheets(env_->path(QStringLiteral("lote.tif")), sheets);
        // The row's name goes into the number, so the rows do not count as duplicates of each
        // other.
        const Run imported =
            ctl(QStringList{QStringLiteral("import"), tif} + extra +
                entry(QStringLiteral("L-") + QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        // Checked in both directions: silence when nothing is removed, and a mention when
        // something is.
        QCOMPARE(imported.err.contains(QStringLiteral("en blanco")), !named.isEmpty());
        if (!named.isEmpty()) {
            QVERIFY2(imported.err.contains(named), qPrintable(imported.err));
        }
        // Counts the pages of the stored file itself, as the messages only tell what the import
        // claims to have done. The printed id leads to that file.
        QCOMPARE(tiffPages(storedFile(*env_, imported.out)).size(), size_t(stored));
    }
};

// Starts the tests without a display, which drawing on images and writing PDFs here do not need.
QTEST_GUILESS_MAIN(TestCtlImages)
#include "test_ctl_images.moc"
