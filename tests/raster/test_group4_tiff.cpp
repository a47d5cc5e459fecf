/*
 * Checks the TIFF codec from both sides: documents are built in memory, written as Group 4 or
 * saved as a copy, then read back or described by outside programs. The limits on points, pages
 * and resolution are tested with files near or past them, and some come from a raw writer because
 * the normal one would refuse to produce them. Refusals arrive in two ways: the codec throws
 * Error, while loading and saving a file return false. Each test runs in its own isolated
 * environment, which holds its settings and files.
 */
#include "capture/file_capture.h"
#include "common/error.h"
#include "common/settings_store.h"
#include "imagestore/image_store.h"
#include "raster/image_limits.h"
#include "raster/image_readers.h"
#include "raster/tiff_codec.h"
#include "support/image_fixtures.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tramidoc;

namespace {

// A program that can't be started or prints nothing gives an empty string, so the callers'
// comparisons fail instead of being skipped. The exit code isn't looked at.
QString outputOf(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages differ in depth and in resolution, and the last two have unequal horizontal and
// vertical values, so mixed-up pages or swapped axes show in the results.
TPaginasImagen threePages()
{
    TPaginasImagen pages;
    pages.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
    pages.add(test::pageWithBlock(QImage::Format_Grayscale8, 300, 150));
    pages.add(test::pageWithBlock(QImage::Format_RGB888, 200, 100));
    return pages;
}

// One square page is added howMany times, so the document has howMany * side * side points: 3
// pages of side 700 make 1,470,000.
TPaginasImagen blankPages(int howMany, int side)
{
    TPaginasImagen pages;
    TPaginaImagen p;
    QImage white(side, side, QImage::Format_Mono);
    white.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Index 0 is white in the colour table above, so this fill gives a blank page.
    white.fill(0);
    p.setImage(white);
    p.Params.DpiX = p.Params.DpiY = 200;
    for (int i = 0; i < howMany; ++i) {
        pages.add(p);
    }
    return pages;
}

// Gives the message of the Error thrown on reading, or an empty string when all is read. The pages
// are dropped, as only the outcome matters.
QString readError(const QByteArray& data)
{
    try {
        readImages(data, QStringLiteral("memoria"), [](TPaginaImagen, int, int) {});
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// Collects the pages in the order the reader hands them over. An Error isn't caught here and goes
// on to the calling test.
std::vector<TPaginaImagen> readInto(const QByteArray& data)
{
    std::vector<TPaginaImagen> pagesRead;
    readImages(data, QStringLiteral("memoria"),
               [&](TPaginaImagen p, int, int) { pagesRead.push_back(std::move(p)); });
    return pagesRead;
}

} // namespace

class TestGroup4Tiff : public QObject {
    Q_OBJECT

    // Reading and writing consult the settings: never the user's own.
    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    // Qt Test runs this before each test function and each data row, so every row starts with a
    // new environment.
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    // Destroys the old environment before the next is built. The assignment in init() alone would
    // build the new one first, and the two would overlap.
    void cleanup() { env_.reset(); }

    void everyPageIsGroup4OneBitWithItsOwnResolution()
    {
        test::IsolatedEnvironment& env = *env_;
        const TPaginasImagen pages = threePages();
        const QByteArray data = tiff::writeGroup4(pages);
        const QString file = env.writeFile(QStringLiteral("00000042.img"), data);

        const QString info = outputOf(QStringLiteral("tiffinfo"), {file});
        // Each count has to be exactly 3, one per page, so a single page written differently is
        // noticed.
        QCOMPARE(info.count(QStringLiteral("=== TIFF directory")), 3);
        QCOMPARE(info.count(QStringLiteral("Compression Scheme: CCITT Group 4")), 3);
        QCOMPARE(info.count(QStringLiteral("Bits/Sample: 1")), 3);
        QCOMPARE(info.count(QStringLiteral("Samples/Pixel: 1")), 3);
        QCOMPARE(info.count(QStringLiteral("min-is-white")), 3);
        QCOMPARE(info.count(QStringLiteral("Rows/Strip: 64")), 3);
        QVERIFY(info.contains(QStringLiteral("Resolution: 300, 150 pixels/inch")));

        // Prints compression, depth and both resolutions for each page, with a bar after each, so
        // the page order is checked too.
        QCOMPARE(outputOf(QStringLiteral("identify"),
                          {QStringLiteral("-format"), QStringLiteral("%C %z %x %y|"), file}),
                 QStringLiteral("Group4 1 200 200|Group4 1 300 150|Group4 1 200 100|"));

        const std::vector<TPaginaImagen> pagesRead = readInto(data);
        QCOMPARE(pagesRead.size(), std::size_t{3});
        for (std::size_t i = 0; i < pagesRead.size(); ++i) {
            const TPaginaImagen& p = pagesRead[i];
            QCOMPARE(bitsPerPixel(p), 1);
            QCOMPARE(p.Params.Compression, compression::kCcittG4);
            QCOMPARE(p.Params.DpiX, pages.get_item(static_cast<int>(i)).Params.DpiX);
            QCOMPARE(p.Params.DpiY, pages.get_item(static_cast<int>(i)).Params.DpiY);
            // One point inside the black area and one outside it: the gray and colour pages must
            // keep their polarity when reduced to 1 bit.
            QCOMPARE(qGray(p.image().pixel(3, 3)), 0);
            QCOMPARE(qGray(p.image().pixel(90, 60)), 255);
        }
        // A bilevel page comes back bit for bit.
        QCOMPARE(pagesRead[0].image(), pages.get_item(0).image());
    }

    // Two separate cases: a document with no pages, then one whose single page has no raster.
    void anEmptyPageOrDocumentIsRefused()
    {
        TPaginasImagen emptyPages;
        QVERIFY_THROWS_EXCEPTION(Error, tiff::writeGroup4(emptyPages));
        emptyPages.add();
        QVERIFY_THROWS_EXCEPTION(Error, tiff::writeGroup4(emptyPages));
    }

    void aHugePageIsRefusedBeforeItIsDecoded()
    {
        // 40000 x 40000 in sixteen bytes: were they decoded, the junk would say "damaged".
        test::RawPage huge;
        huge.width = huge.height = 40000;
        huge.compression = COMPRESSION_CCITTFAX4;
        huge.strip = QByteArray(16, '\x5a');
        const QString file = env_->path(QStringLiteral("enorme.tif"));
        QVERIFY(test::writeRawTiff(file, {huge}));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        // Shows that the file only claims its 1,600,000,000 points and doesn't carry them.
        QVERIFY(data.size() < 1024);
        const QString error = readError(data);
        QVERIFY2(error.contains(QStringLiteral("es demasiado grande (40000 x 40000 puntos")),
                 qPrintable(error));
    }

    void theBudgetCountsTheWholeDocument_data()
    {
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<QString>("message");
        // 700 x 700 is 0.49 megapixels: two pages fit in one megapixel, three do not.
        QTest::newRow("within") << 2 << QString();
        QTest::newRow("over at the third page")
            << 3 << "supera en la página 3 el máximo de 1 megapíxeles por documento";
    }

    void theBudgetCountsTheWholeDocument()
    {
        QFETCH(int, pageCount);
        QFETCH(QString, message);
        const TPaginasImagen pages = blankPages(pageCount, 700);
        // Written before the limit is lowered: with 1 megapixel in force, the three-page document
        // would be refused here and there would be nothing to read.
        const QByteArray data = tiff::writeGroup4(pages);

        salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"),
                  QStringLiteral("1"));
        // Confirms that a budget created now takes up the new setting, before anything is
        // concluded from the reading.
        QCOMPARE(PixelBudget().limit(), 1000000);
        const QString error = readError(data);
        QVERIFY2(message.isEmpty() ? error.isEmpty() : error.contains(message), qPrintable(error));
        // The writer holds to the same budget: nothing is stored that could not be read back.
        QString onWriting;
        try {
            tiff::writeGroup4(pages);
        } catch (const Error& e) {
            onWriting = e.message();
        }
        // Only compares whether writing was refused, not the wording of the message.
        QCOMPARE(onWriting.isEmpty(), message.isEmpty());
    }

    void thePageLimitIsTheSameOnReadingAndWriting()
    {
        // Pages of 8 x 8 keep the total tiny, about 64,000 points for 1000 pages, so the page
        // count is what decides.
        const QByteArray atTheLimit = tiff::writeGroup4(blankPages(kMaxPages, 8));
        QCOMPARE(readInto(atTheLimit).size(), std::size_t{kMaxPages});

        const QString maximum = QStringLiteral("el máximo por documento es 1000");
        TPaginasImagen oneTooMany = blankPages(kMaxPages + 1, 8);
        try {
            tiff::writeGroup4(oneTooMany);
            // Reached only if the writer didn't throw.
            QFAIL("a document over the page limit was written");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(maximum), qPrintable(e.message()));
        }
        // The same number of pages written by another program is refused when read.
        const QString file = env_->path(QStringLiteral("muchas.tif"));
        QVERIFY(test::writeRawTiff(file, std::vector<test::RawPage>(std::size_t{kMaxPages} + 1)));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString error = readError(f.readAll());
        QVERIFY2(error.contains(maximum), qPrintable(error));
    }

    void anAbsurdResolutionIsRefused_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("refused");
        QTest::newRow("100,000,000 dpi") << 1e8 << true;
        // Fits the unsigned 32-bit numerator of a TIFF rational (up to 4,294,967,295) but exceeds
        // a signed 32-bit integer (2,147,483,647).
        QTest::newRow("the largest a TIFF can state") << 4e9 << true;
        QTest::newRow("a film scanner's 9600 dpi") << 9600.0 << false;
    }

    void anAbsurdResolutionIsRefused()
    {
        QFETCH(double, dpi);
        QFETCH(bool, refused);
        test::RawPage gray;
        gray.width = gray.height = 40;
        gray.bits = 8;
        gray.dpi = dpi;
        const QString file = env_->path(QStringLiteral("gris.tif"));
        QVERIFY(test::writeRawTiff(file, {gray}));

        // A new document thresholds at once, with a window scaled by the resolution.
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        // A refusal is a false return, not an exception; its text is then looked for in the
        // notifier, which must exist before this call.
        QCOMPARE(cargar_de_archivo(pages, file, true, ImportRules{2, 0}, nullptr), !refused);
        if (refused) {
            // Has to come before first(), which needs a list that isn't empty.
            QCOMPARE(notifier.errors().size(), 1);
            QVERIFY2(notifier.errors().first().contains(QStringLiteral("resolución no válida")),
                     qPrintable(notifier.errors().first()));
        } else {
            QCOMPARE(pages.get_item(0).Params.DpiX, 9600);
            QCOMPARE(bitsPerPixel(pages.get_item(0)), 1);
        }
    }

    void aCopyForTheUserKeepsEachPageDepth()
    {
        test::IsolatedEnvironment& env = *env_;
        const TPaginasImagen pages = threePages();
        // An extension that isn't accepted must return false and leave no file behind.
        QVERIFY(!salvar_archivo(pages, env.path(QStringLiteral("copia.jpg"))));
        QVERIFY(!QFile::exists(env.path(QStringLiteral("copia.jpg"))));

        // The upper-case extension checks that letter case doesn't matter.
        const QString file = env.path(QStringLiteral("copia.TIF"));
        QVERIFY(salvar_archivo(pages, file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const std::vector<TPaginaImagen> pagesRead = readInto(f.readAll());
        QCOMPARE(pagesRead.size(), std::size_t{3});
        for (std::size_t i = 0; i < pagesRead.size(); ++i) {
            const TPaginaImagen& original = pages.get_item(static_cast<int>(i));
            QCOMPARE(bitsPerPixel(pagesRead[i]), bitsPerPixel(original));
            // The original is normalized first, so the comparison is with the normalized form of
            // the raster and not with its in-memory layout.
            QCOMPARE(pagesRead[i].image(), normalizeRaster(original.image()));
            // The vertical resolution differs on all three pages (200, 150, 100), while the
            // horizontal one repeats.
            QCOMPARE(pagesRead[i].Params.DpiY, original.Params.DpiY);
        }
    }
};

QTEST_MAIN(TestGroup4Tiff)
#include "test_group4_tiff.moc"
