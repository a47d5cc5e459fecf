/*
 * Tests scanning from the list of devices down to the decoding of raw frames, using SANE's test
 * backend and a second one that produces faults on request. A scanning test chooses a backend and
 * its configuration, sets up a notifier that records messages, then scans through the free
 * function or through a document record and compares the answer, the pages and the messages. The
 * database engine is shared by the whole suite, while the environment is replaced around each
 * test. The last test needs no device: it hands made-up frames straight to the decoder.
 */
#include "capture/scanner.h"
#include "capture/scanner_frame.h"
#include "catalogue/configuration.h"
#include "catalogue/new_catalogue.h"
#include "common/error.h"
#include "common/settings_store.h"
#include "data/db_conn.h"
#include "document/document_record.h"
#include "raster/image_limits.h"
#include "support/engine_database.h"
#include "support/image_fixtures.h"
#include "support/recording_notifier.h"
#include "support/sane_test_scanner.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace tramidoc;

namespace {

using Kind = test::RecordingNotifier::Message::Kind;

// Each scanner as "name|label".
QStringList labels(const std::vector<ScannerDevice>& devices)
{
    QStringList texts;
    for (const ScannerDevice& device : devices) {
        // Joining both parts lets one list comparison check the name that escanear() takes, the
        // text people read and the order of the devices.
        texts << device.name + QLatin1Char('|') + device.label();
    }
    return texts;
}

// Pages this small keep a nearly full document cheap: 997 of them add up to about 40 megapixels,
// where as many A4 sheets at 200 dpi would pass 3,800. Zero gives an empty document.
TPaginasImagen smallPages(int howMany)
{
    TPaginasImagen pages;
    for (int i = 0; i < howMany; ++i) {
        pages.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
    }
    return pages;
}

} // namespace

class TestScanner : public QObject {
    Q_OBJECT

    // The catalogue a document record needs, and the settings scans consult: never the user's.
    std::unique_ptr<test::EngineDatabases> engine_;
    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    void initTestCase()
    {
        // When a check in initTestCase() fails, Qt Test runs none of the test functions, so no
        // test asks for a connection from an engine that did not start.
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
        // SANE's folder outlives every test's own environment.
        test::useSaneTestScanner();
    }

    // Qt Test calls init() and cleanup() around each data row, not just each function, so every
    // row has an environment object of its own.
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    // Resetting here destroys the old environment before the next one is built. The assignment in
    // init() alone would construct the new one first and destroy the old one after it.
    void cleanup() { env_.reset(); }
    void cleanupTestCase() { engine_.reset(); }

    // Each scanner by the name SANE opens and by its maker and model, which people recognise.
    void listsTheScanners()
    {
        test::useSaneTestScanner();
        QCOMPARE(labels(cargo_combo_escaners()),
                 (QStringList{QStringLiteral("test:0|Noname frontend-tester (test:0)"),
                              QStringLiteral("test:1|Noname frontend-tester (test:1)")}));
        // The backend changes between two calls in the same process, so a list remembered from the
        // first call would fail here.
        test::useFaultyScanner();
        QCOMPARE(labels(cargo_combo_escaners()),
                 QStringList{QStringLiteral("tramitest:0|Tramidoc faulty feeder (tramitest:0)")});
        // A device that tells neither maker nor model is shown by its name.
        QCOMPARE((ScannerDevice{QStringLiteral("net:scan"), QStringLiteral(" "), {}}).label(),
                 QStringLiteral("net:scan"));
    }

    void scansEveryPageOfTheFeederInBlackAndWhiteA4()
    {
        test::useSaneTestScanner();
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        // Running out of paper after at least one sheet is the normal end of a scan: it answers
        // true and reports no error. A feeder that is empty from the start is a failure, tested
        // further down.
        QVERIFY(escanear(QStringLiteral("test:0"), pages));
        QVERIFY(notifier.errors().isEmpty());
        // The test backend's feeder holds ten sheets.
        QCOMPARE(pages.count(), 10);
        for (const TPaginaImagen& p : pages) {
            QCOMPARE(bitsPerPixel(p), 1);
            QCOMPARE(p.Params.DpiX, 200);
            QCOMPARE(p.Params.DpiY, 200);
            // 210 x 297 mm at 200 dpi, give or take the backend's rounding.
            QVERIFY2(qAbs(p.image().width() - 1654) <= 2,
                     qPrintable(QString::number(p.image().width())));
            // The height is 297 / 25.4 x 200 = 2338.6 lines, and the width above is 210 / 25.4 x
            // 200 = 1653.5 pixels.
            QVERIFY2(qAbs(p.image().height() - 2339) <= 2,
                     qPrintable(QString::number(p.image().height())));
            // The grid of 10 mm squares starts with a white one (1 is ink).
            QCOMPARE(p.image().pixelIndex(20, 20), 0);
            // A 10 mm square is 78.7 pixels wide at 200 dpi, so x = 20 falls in the first square
            // and x = 100 in the second, both in the top row. Swapped black and white would fail
            // both checks.
            QCOMPARE(p.image().pixelIndex(100, 20), 1);
        }
    }

    void aPageTakesTheSizeTheScannerGives_data()
    {
        QTest::addColumn<QByteArray>("config");
        // Sizes are millimetres turned into pixels at 200 dpi: 200 mm gives 200 / 25.4 x 200 =
        // 1575 for both sides of the first row, and 110 mm gives 866 for the width of the second.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height"); // 0: any
        // Only 200 mm of travel: the area stops where the scanner does.
        QTest::newRow("a refused option keeps the scanner's value")
            << QByteArray("geometry_max 200.0\n") << 1575 << 1575;
        // A hand scanner, 11 cm wide, does not know the page length before the end.
        QTest::newRow("a page of unknown length ends with its data")
            << QByteArray("hand-scanner true\n") << 866 << 0;
    }

    void aPageTakesTheSizeTheScannerGives()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, width);
        QFETCH(int, height);
        test::useSaneTestScanner(config);
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        QVERIFY(escanear(QStringLiteral("test:0"), pages));
        // QVERIFY leaves the test when it fails, so get_item(0) is not reached with an empty list.
        QVERIFY(pages.count() > 0);
        const QImage& first = pages.get_item(0).image();
        QVERIFY2(qAbs(first.width() - width) <= 2, qPrintable(QString::number(first.width())));
        QVERIFY2(height == 0 ? first.height() > 0 : qAbs(first.height() - height) <= 2,
                 qPrintable(QString::number(first.height())));
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 1);
    }

    void failuresAnswerFalseAndSayWhy_data()
    {
        QTest::addColumn<QString>("scanner");
        // Qt Test stores a bare string literal as a QString, so values for this column have to be
        // written as QByteArray or their type would not match.
        QTest::addColumn<QByteArray>("config");
        // Compared as the start of the error. The jammed row stops after the colon, which leaves
        // the wording of the reason open.
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown scanner") << "nada:0" << QByteArray() << "No se pudo escanear";
        QTest::newRow("cancelled")
            << "test:0" << QByteArray("read-status-code \"SANE_STATUS_CANCELLED\"\n")
            << "Escaneo cancelado";
        QTest::newRow("jammed") << "test:0"
                                << QByteArray("read-status-code \"SANE_STATUS_JAMMED\"\n")
                                << "No se pudo escanear con \"test:0\": ";
    }

    void failuresAnswerFalseAndSayWhy()
    {
        QFETCH(QString, scanner);
        QFETCH(QByteArray, config);
        QFETCH(QString, message);
        test::useSaneTestScanner(config);
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        QVERIFY(!escanear(scanner, pages));
        // The caller's list stays empty on failure, so a false answer never comes with pages to
        // deal with.
        QCOMPARE(pages.count(), 0);
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY2(notifier.errors().first().startsWith(message),
                 qPrintable(notifier.errors().first()));
    }

    void aScanNeverWipesTheOpenDocument_data()
    {
        QTest::addColumn<QString>("scanner");
        QTest::addColumn<QByteArray>("config");
        // Zero also stands for a scan that fails: the test then expects false and one error, and
        // otherwise true and no error.
        QTest::addColumn<int>("scanned");
        QTest::newRow("cancelled")
            << "test:0" << QByteArray("read-status-code \"SANE_STATUS_CANCELLED\"\n") << 0;
        QTest::newRow("jammed") << "test:0"
                                << QByteArray("read-status-code \"SANE_STATUS_JAMMED\"\n") << 0;
        QTest::newRow("unknown scanner") << "nada:0" << QByteArray() << 0;
        QTest::newRow("a whole feeder is added") << "test:0" << QByteArray() << 10;
    }

    void aScanNeverWipesTheOpenDocument()
    {
        // The editor's add-page dialog scans into the document being edited.
        QFETCH(QString, scanner);
        QFETCH(QByteArray, config);
        QFETCH(int, scanned);
        test::useSaneTestScanner(config);
        DBConn db;
        QVERIFY(engine_->connectFresh(db));
        // The configuration is built on this connection, so the catalogue is created before
        // cargar() loads it, and the record comes last because it takes both.
        createCatalogue(db, env_->path(QStringLiteral("imagenes")));
        __config configuration(db);
        configuration.cargar();
        TImagen image(db, configuration);
        image.inicializo();
        image.Paginas.add(test::pageWithBlock(QImage::Format_Mono, 300, 300));
        // A gray page of another size beside the black and white one would show up any conversion
        // or reordering of the pages already in the document.
        image.Paginas.add(test::pageWithBlock(QImage::Format_Grayscale8, 150, 150));
        const TPaginasImagen before = image.Paginas;

        test::RecordingNotifier notifier;
        QCOMPARE(image.escanear(scanner), scanned > 0);
        QCOMPARE(notifier.errors().size(), scanned > 0 ? 0 : 1);
        QCOMPARE(image.Paginas.count(), before.count() + scanned);
        for (int i = 0; i < before.count(); ++i) {
            QCOMPARE(image.Paginas.get_item(i).image(), before.get_item(i).image());
            QCOMPARE(image.Paginas.get_item(i).Params.DpiX, before.get_item(i).Params.DpiX);
        }
        // Scanned sheets go after the existing ones: with two pages open and ten scanned, they are
        // at indexes 2 to 11. In the failing rows the range is empty and the loop does nothing.
        for (int i = before.count(); i < image.Paginas.count(); ++i) {
            QCOMPARE(bitsPerPixel(image.Paginas.get_item(i)), 1);
        }
    }

    void theScanStopsAtTheDocumentLimitsAndSaysSo_data()
    {
        QTest::addColumn<int>("documentPages");
        QTest::addColumn<QString>("megapixels");
        QTest::addColumn<int>("scanned");
        QTest::addColumn<QString>("warning");
        // With 997 pages open there is room for 3 of the feeder's 10 sheets, so the scan has to
        // stop by itself with paper still waiting.
        QTest::newRow("three pages short of the page limit")
            << kMaxPages - 3 << QString() << 3
            << "El escaneo se detuvo al llegar al máximo de 1000 páginas por documento";
        // An A4 page at 200 dpi is 3.87 megapixels: two fit in ten.
        QTest::newRow("the pixel budget")
            << 0 << QStringLiteral("10") << 2
            << "supera en la página 3 el máximo de 10 megapíxeles por documento";
    }

    void theScanStopsAtTheDocumentLimitsAndSaysSo()
    {
        QFETCH(int, documentPages);
        QFETCH(QString, megapixels);
        QFETCH(int, scanned);
        QFETCH(QString, warning);
        test::useSaneTestScanner();
        // Written before the scan so that the limit applies to it. In the ten megapixel row two
        // sheets take 7.74 and a third would make 11.61, which is why the warning names page 3.
        salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"), megapixels);
        const TPaginasImagen document = smallPages(documentPages);

        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        // Meeting a limit halfway counts as success: the sheets that fitted are kept and the
        // person gets a warning, not an error. The open document is passed only to be counted
        // against the limits; its pages do not appear in the result.
        QVERIFY(escanear(QStringLiteral("test:0"), pages, document));
        QCOMPARE(pages.count(), scanned);
        QVERIFY(notifier.errors().isEmpty());
        const QStringList warnings = notifier.texts(Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(warning), qPrintable(warnings.first()));
    }

    void aFullDocumentIsNotScannedInto()
    {
        test::useSaneTestScanner();
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        // With no room for even one sheet the scan fails outright, with an error and no pages,
        // unlike a limit met after some sheets have come in.
        QVERIFY(!escanear(QStringLiteral("test:0"), pages, smallPages(kMaxPages)));
        QCOMPARE(pages.count(), 0);
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY2(notifier.errors().first().contains(QStringLiteral("máximo de 1000 páginas")),
                 qPrintable(notifier.errors().first()));
    }

    void twentyFeederPagesArriveInOrder()
    {
        test::useFaultyScanner();
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        QVERIFY(escanear(QStringLiteral("tramitest:0"), pages));
        QVERIFY(notifier.errors().isEmpty());
        QCOMPARE(pages.count(), 20);
        for (int i = 0; i < pages.count(); ++i) {
            // At one bit per pixel the first byte of a line is its first eight pixels, so the raw
            // byte can serve as a page number; twenty pages fit easily in it.
            const TPaginaImagen& p = pages.get_item(i);
            // The backend writes each page's number into the first byte of every line.
            QCOMPARE(int(p.image().constScanLine(0)[0]), i + 1);
            // Finding the same number in the last line shows that no lines of a neighbouring sheet
            // ended up in this image.
            QCOMPARE(int(p.image().constScanLine(p.image().height() - 1)[0]), i + 1);
            QCOMPARE(p.image().size(), QSize(1654, 2339));
            QCOMPARE(bitsPerPixel(p), 1);
            QCOMPARE(p.Params.DpiX, 200);
            QCOMPARE(p.Params.DpiY, 200);
        }
    }

    void aCancelEndsTheScanAtAnyPoint_data()
    {
        QTest::addColumn<QString>("scanner");
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<int>("atCount"); // the pages scanned when the person cancels
        QTest::addColumn<int>("atCall");  // the how-manieth report of that count
        // The scanner hangs, so only the cancel can end these.
        QTest::newRow("before the first frame")
            << "tramitest:0" << QByteArray("hang-start 1\n") << 0 << 1;
        // The callback is called again with the same count while no new page is complete. Here two
        // pages are in and the third hangs, so the third report of 2 arrives in the middle of that
        // page.
        QTest::newRow("inside a page") << "tramitest:0" << QByteArray("hang-read 3\n") << 2 << 3;
        // The first report of a count comes when that page has just been completed, which places
        // this cancel between two sheets.
        QTest::newRow("between pages") << "tramitest:0" << QByteArray() << 2 << 1;
        QTest::newRow("between pages of SANE's test backend") << "test:0" << QByteArray() << 3 << 1;
        // A kilobyte each fifth of a second: the first page would take a minute and a half.
        QTest::newRow("inside a page of SANE's test backend")
            << "test:0"
            << QByteArray("read-limit true\nread-limit-size 1024\nread-delay true\n"
                          "read-delay-duration 200000\n")
            << 0 << 5;
    }

    void aCancelEndsTheScanAtAnyPoint()
    {
        QFETCH(QString, scanner);
        QFETCH(QByteArray, faults);
        QFETCH(int, atCount);
        QFETCH(int, atCall);
        // The prefix tells the backends apart because "tramitest:0" contains "test" but does not
        // start with it.
        if (scanner.startsWith(QStringLiteral("test"))) {
            test::useSaneTestScanner(faults);
        } else {
            test::useFaultyScanner(faults);
        }
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        int calls = 0;
        QVERIFY(!escanear(scanner, pages, {}, [&](int scanned) {
            // The && skips the increment for other counts, so calls numbers only the reports of
            // atCount. With atCount 2 and atCall 3, the reports 0, 1, 2, 2, 2 cancel at the last
            // one. Throwing an Error from the callback is how a scan is cancelled.
            if (scanned == atCount && ++calls == atCall) {
                throw Error(QStringLiteral("Escaneo cancelado"));
            }
        }));
        // Another report of the same count after the throw would push calls past atCall, so
        // equality also shows that the scan did not carry on.
        QCOMPARE(calls, atCall);
        // Pages completed before the cancel are dropped too, such as the two or three of the rows
        // that cancel between pages.
        QCOMPARE(pages.count(), 0);
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY2(notifier.errors().first().endsWith(QStringLiteral("Escaneo cancelado")),
                 qPrintable(notifier.errors().first()));
    }

    void aMissingHelperIsSaidAndListsNothing()
    {
        test::useSaneTestScanner();
        const QByteArray helper = qgetenv("TRAMIDOC_SCAN_HELPER");
        // A failing QVERIFY returns from the test at once, so the variable is put back by a guard
        // and not by a last line. Otherwise later tests would look for a helper that does not
        // exist.
        const auto restore = qScopeGuard([&helper] { qputenv("TRAMIDOC_SCAN_HELPER", helper); });
        qputenv("TRAMIDOC_SCAN_HELPER", QFile::encodeName(env_->path(QStringLiteral("nada"))));
        QVERIFY(cargo_combo_escaners().empty());
        // Set up after the listing, so the single error counted below is the scan's own.
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        QVERIFY(!escanear(QStringLiteral("test:0"), pages));
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY2(notifier.errors().first().startsWith(
                     QStringLiteral("No se pudo escanear con \"test:0\": no se pudo iniciar el "
                                    "programa de escaneo")),
                 qPrintable(notifier.errors().first()));
    }

    void aFaultyScannerEndsTheScanAndTheDocumentStays_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QString>("message");
        // The 2 seconds in the text are the silence limit that the test writes for rows whose
        // fault starts with "hang"; changing one means changing the other.
        QTest::newRow("hangs inside sane_read")
            << QByteArray("hang-read 2\n") << "el escáner no envió datos en 2 segundos";
        QTest::newRow("hangs inside sane_start")
            << QByteArray("hang-start 1\n") << "el escáner no envió datos en 2 segundos";
        QTest::newRow("crashes in sane_start")
            << QByteArray("crash-start 2\n")
            << "el programa del escáner terminó de forma inesperada";
        // The jam comes after two good sheets, so this row also shows that sheets already received
        // are not added to the document.
        QTest::newRow("jams on page 3")
            << QByteArray("jam 3\n") << "papel atascado en el alimentador";
        QTest::newRow("a frame larger than its parameters")
            << QByteArray("oversize 2\n") << "el escáner envió más datos de los que anunció";
        QTest::newRow("an empty feeder")
            << QByteArray("pages 0\n") << "no hay documentos en el alimentador";
    }

    void aFaultyScannerEndsTheScanAndTheDocumentStays()
    {
        QFETCH(QByteArray, faults);
        QFETCH(QString, message);
        test::useFaultyScanner(faults);
        // Only a hang waits for the limit: the others must not meet it on a loaded machine.
        kScanSilence.write(faults.startsWith("hang") ? QStringLiteral("2") : QString());
        DBConn db;
        QVERIFY(engine_->connectFresh(db));
        createCatalogue(db, env_->path(QStringLiteral("imagenes")));
        __config configuration(db);
        configuration.cargar();
        TImagen image(db, configuration);
        image.inicializo();
        image.Paginas.add(test::pageWithBlock(QImage::Format_Mono, 300, 300));
        const TPaginasImagen before = image.Paginas;

        test::RecordingNotifier notifier;
        QVERIFY(!image.escanear(QStringLiteral("tramitest:0")));
        QCOMPARE(notifier.errors().size(), 1);
        // The whole text is compared here, not just its start: the device name, the reason and
        // nothing after it.
        QCOMPARE(notifier.errors().first(),
                 QStringLiteral("No se pudo escanear con \"tramitest:0\": ") + message);
        QCOMPARE(image.Paginas.count(), before.count());
        QCOMPARE(image.Paginas.get_item(0).image(), before.get_item(0).image());
    }

    // A scanner whose page would take more than a page may, in lines far wider than their
    // pixels or in data that never ends, is refused before its data is held: the helper gets to
    // read little more of it than the pipe to the program holds.
    void aMisbehavingScannerIsRefusedBeforeItsDataIsHeld_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<QString>("message");
        QTest::newRow("lines of 256 KB") << QByteArray("wide-lines 1\n")
                                         << "No se pudo escanear con \"tramitest:0\": imagen "
                                            "demasiado grande";
        QTest::newRow("a page without end")
            << QByteArray("endless 1\n")
            << "No se pudo escanear con \"tramitest:0\": La página 1 de \"tramitest:0\" es "
               "demasiado grande";
    }

    void aMisbehavingScannerIsRefusedBeforeItsDataIsHeld()
    {
        QFETCH(QByteArray, faults);
        QFETCH(QString, message);
        test::useFaultyScanner(faults);
        // The two-second limit of the hanging rows is not wanted here: the scan has to end because
        // of the size of the data, not because of silence.
        kScanSilence.write(QString());
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        QVERIFY(!escanear(QStringLiteral("tramitest:0"), pages));
        QCOMPARE(pages.count(), 0);
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY2(notifier.errors().first().startsWith(message),
                 qPrintable(notifier.errors().first()));
        // A page may take 512 MB; the widest page at the page's pixel limit, 17 MB of 1 bit.
        constexpr qint64 kMostRead = qint64{32} * 1024 * 1024;
        // The reading happens in the helper, a separate program, so the test learns how much was
        // read from a count left in the backend's configuration folder.
        QFile sent(QDir(qEnvironmentVariable("SANE_CONFIG_DIR"))
                       .filePath(QStringLiteral("tramitest.sent")));
        QVERIFY(sent.open(QIODevice::ReadOnly));
        const qint64 read = sent.readAll().trimmed().toLongLong();
        QVERIFY2(read < kMostRead, qPrintable(QString::number(read)));
    }

    void framesAreNeverReadPastTheirData_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("pixelsPerLine");
        QTest::addColumn<int>("bytesPerLine");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("frameSizes"); // one frame, or red, green, blue
        // Empty when the frames must be accepted, and then size is what the image must measure.
        // Otherwise it is a part of the expected message and size is not looked at.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QSize>("size");

        const int gray = SANE_FRAME_GRAY;
        const int rgb = SANE_FRAME_RGB;
        // A three-pass scan is described here by the parameters of its last frame, the blue one,
        // while frameSizes gives the bytes of all three.
        const int blue = SANE_FRAME_BLUE;
        // 100 pixels of 8 bits need 100 bytes a line and only 50 are announced. All 500 bytes are
        // there, so the refusal comes from the line length and not from missing data.
        QTest::newRow("gray lines shorter than their pixels")
            << gray << 8 << 100 << 50 << 10 << QList<int>{500} << "líneas más cortas" << QSize();
        // 1654 pixels of one bit need 207 bytes, more than the 100 announced.
        QTest::newRow("bilevel lines shorter than their pixels")
            << gray << 1 << 1654 << 100 << 10 << QList<int>{1000} << "líneas más cortas" << QSize();
        // Three 16-bit samples a pixel make 600 bytes for 100 pixels, twice what is announced.
        QTest::newRow("16-bit colour lines shorter than their pixels")
            << rgb << 16 << 100 << 300 << 4 << QList<int>{1200} << "líneas más cortas" << QSize();
        // The height follows the data, not the announcement: 1000 bytes at 100 a line are 10 lines
        // out of the million promised.
        QTest::newRow("more lines announced than sent")
            << gray << 8 << 100 << 100 << 1000000 << QList<int>{1000} << QString()
            << QSize(100, 10);
        // SANE gives -1 lines when the length is unknown. 205 bytes at 10 a line make 20 whole
        // lines, and the 5 bytes left over are dropped.
        QTest::newRow("unknown length ends with the data")
            << gray << 1 << 80 << 10 << -1 << QList<int>{205} << QString() << QSize(80, 20);
        // The passes hold 10, 5 and 8 lines of 30 bytes. A pixel needs all three colours, so the
        // shortest pass sets the height at 5.
        QTest::newRow("three passes of different lengths")
            << blue << 8 << 30 << 30 << 10 << QList<int>{300, 150, 240} << QString()
            << QSize(30, 5);
        QTest::newRow("three passes of 16 bits")
            << blue << 16 << 30 << 60 << 4 << QList<int>{240, 240, 240} << QString()
            << QSize(30, 4);
        // One line would take 250,000,000 bytes and only 1000 came, so there is not a single whole
        // line to make an image from.
        QTest::newRow("a width past any page") << gray << 1 << 2000000000 << 250000000 << 1
                                               << QList<int>{1000} << "no entregó datos" << QSize();
        // The data is complete, 200 lines of 125,000 bytes, so only the total of 200 million
        // pixels can be the reason for refusing it.
        QTest::newRow("more pixels than a page may have")
            << gray << 1 << 1000000 << 125000 << 200 << QList<int>{125000 * 200}
            << "demasiado grande" << QSize();
        QTest::newRow("no size") << gray << 8 << 0 << 0 << 1 << QList<int>{10}
                                 << "no informó el tamaño" << QSize();
        // Ten pixels of 4 bits fill exactly 5 bytes, which makes the line length right and leaves
        // the depth as the only thing to refuse.
        QTest::newRow("unknown depth")
            << gray << 4 << 10 << 5 << 1 << QList<int>{5} << "no soportado" << QSize();
        QTest::newRow("16-bit gray")
            << gray << 16 << 10 << 20 << 3 << QList<int>{60} << QString() << QSize(10, 3);
        // 10 pixels x 3 samples x 2 bytes are 60 bytes a line, so 180 bytes give the 3 lines
        // expected.
        QTest::newRow("16-bit colour")
            << rgb << 16 << 10 << 60 << 3 << QList<int>{180} << QString() << QSize(10, 3);
    }

    void framesAreNeverReadPastTheirData()
    {
        QFETCH(int, format);
        QFETCH(int, depth);
        QFETCH(int, pixelsPerLine);
        QFETCH(int, bytesPerLine);
        QFETCH(int, lines);
        QFETCH(QList<int>, frameSizes);
        QFETCH(QString, error);
        QFETCH(QSize, size);
        SANE_Parameters p{};
        p.format = static_cast<SANE_Frame>(format);
        p.last_frame = SANE_TRUE;
        p.depth = depth;
        p.pixels_per_line = pixelsPerLine;
        p.bytes_per_line = bytesPerLine;
        p.lines = lines;
        // Exactly as long as said, so that the address sanitizer sees any read past the end.
        std::vector<QByteArray> frames;
        for (const int bytes : frameSizes) {
            frames.emplace_back(bytes, '\x40');
        }
        // The decoder takes either one buffer or a list of three passes, and whichever is not used
        // is passed empty.
        const bool threePass = frames.size() == 3;
        try {
            const QImage img = rasterFromFrames(p, threePass ? QByteArray() : frames.front(),
                                                threePass ? frames : std::vector<QByteArray>());
            // Reached only if nothing was thrown, so "accepted" is the failure text for a row that
            // expected an error.
            QVERIFY2(error.isEmpty(), "accepted");
            QCOMPARE(img.size(), size);
        } catch (const Error& e) {
            // The isEmpty() test is needed because contains() is true for an empty string: without
            // it, an error in a row that should succeed would pass unnoticed.
            QVERIFY2(!error.isEmpty() && e.message().contains(error), qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestScanner)
#include "test_scanner.moc"
