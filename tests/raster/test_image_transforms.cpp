/*
 * Exercises the raster code on small drawn pages: the checks made on a document's bit depth and
 * resolution, the import rules, the conversions to black and white, gray and 200 dpi, the
 * megapixel limit and the adaptive threshold. The document tests fill a TPaginasImagen, run a
 * check or conversion on it and read back the message, or the depth, size, resolution and sample
 * pixels. A function ending in _data supplies the rows that the test of the same name fetches, and
 * that test runs once per row. init() and cleanup() give each run its own settings, so a limit
 * stored by one test can't reach the next.
 */
#include "capture/import_rules.h"
#include "common/error.h"
#include "common/settings_store.h"
#include "raster/binarization.h"
#include "raster/transforms.h"
#include "support/image_fixtures.h"
#include "support/isolated_environment.h"

#include <QPainter>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace tramidoc;

namespace {

// Any name not listed falls through to the 24-bit page at 300 dpi, so a misspelt kind in a data
// row gives a colour page, not a failure.
TPaginaImagen page(const QString& kind)
{
    if (kind == QStringLiteral("bw200")) {
        return test::pageWithBlock(QImage::Format_Mono, 200, 200);
    }
    if (kind == QStringLiteral("bw200x300")) {
        return test::pageWithBlock(QImage::Format_Mono, 200, 300);
    }
    if (kind == QStringLiteral("bw300")) {
        return test::pageWithBlock(QImage::Format_Mono, 300, 300);
    }
    if (kind == QStringLiteral("gray200")) {
        return test::pageWithBlock(QImage::Format_Grayscale8, 200, 200);
    }
    return test::pageWithBlock(QImage::Format_RGB888, 300, 300);
}

// Adds up palette indexes, which counts black pixels only because index 1 is black in these 1-bit
// images. The area isn't clipped, so it must lie inside the image; QRect's bottom() and right()
// are the last row and column inside it, hence the <= in both loops.
int ink(const QImage& mono, QRect area)
{
    int blacks = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            blacks += mono.pixelIndex(x, y);
        }
    }
    return blacks;
}

} // namespace

class TestImageTransforms : public QObject {
    Q_OBJECT

    // The conversions of a document consult the settings: never the user's own.
    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    // QTest calls this before each data row, but after the _data function has run, so the _data
    // functions have no isolated environment and must not depend on settings.
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    // Destroys the environment before the next init(). Without this the assignment there would
    // build the new environment while the old one was still alive.
    void cleanup() { env_.reset(); }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<bool>("skipBwCheck");
        QTest::addColumn<bool>("skipResolutionCheck");
        QTest::addColumn<QString>("message");

        QTest::newRow("colour page refused for its bits")
            << QStringLiteral("color300") << false << false
            << "Pagina 1 - Imagen en 24 bits de color";
        QTest::newRow("bits check off: the resolution refuses")
            << QStringLiteral("color300") << true << false
            << "Pagina 1 - Resolucion distinta a 200 dpi";
        QTest::newRow("both checks off") << QStringLiteral("color300") << true << true << "";
        // The page is 200 dpi across and 300 down, yet it passes with both checks on.
        QTest::newRow("only the horizontal resolution counts")
            << QStringLiteral("bw200x300") << false << false << "";
        QTest::newRow("the first wrong page is named")
            << QStringLiteral("bw200 bw200 gray200 color300") << false << false
            << "Pagina 3 - Imagen en 8 bits de color";
        // Page 1 has the wrong resolution and page 2 the wrong depth, and page 2 is named: the
        // depth of the whole document is checked before the resolution of its first page.
        QTest::newRow("bits before resolution") << QStringLiteral("bw300 gray200") << false << false
                                                << "Pagina 2 - Imagen en 8 bits de color";
        QTest::newRow("resolution of a later page")
            << QStringLiteral("bw200 bw300") << false << false
            << "Pagina 2 - Resolucion distinta a 200 dpi";
    }

    void saveChecks()
    {
        QFETCH(QString, kinds);
        QFETCH(bool, skipBwCheck);
        QFETCH(bool, skipResolutionCheck);
        QFETCH(QString, message);

        TPaginasImagen pages;
        // The order of the names is the page order, and the messages count pages from 1.
        for (const QString& kind : kinds.split(u' ')) {
            pages.add(page(kind));
        }
        const Refusable<> check = checkPages(pages, skipBwCheck, skipResolutionCheck);
        // The error is read only when the check refused; a pass is compared as an empty message.
        QCOMPARE(check ? QString() : check.error().text, message);
    }

    void transformsAndImportRules()
    {
        TPaginasImagen pages;
        pages.add(page(QStringLiteral("color300")));
        pages.add(page(QStringLiteral("bw300")));

        transformar_a_bw(pages);
        for (const TPaginaImagen& p : pages) {
            // Both pages must end alike, the one that came in colour and the one that was already
            // 1 bit. The points (3, 3) and (80, 50) lie inside and outside the drawn block.
            QCOMPARE(bitsPerPixel(p), 1);
            QCOMPARE(p.image().size(), QSize(96, 64));
            QCOMPARE(p.image().pixelIndex(3, 3), 1);
            QCOMPARE(p.image().pixelIndex(80, 50), 0);
        }
        // A page turned to black and white by hand goes back to gray under colour rule 1.
        applyImportRules(pages, ImportRules{1, 0});
        for (const TPaginaImagen& p : pages) {
            QCOMPARE(bitsPerPixel(p), 8);
            // The second rule is 0 here, so the resolution stays at 300 while the depth changes.
            QCOMPARE(p.Params.DpiX, 300);
            QCOMPARE(qGray(p.image().pixel(3, 3)), 0);
            QCOMPARE(qGray(p.image().pixel(80, 50)), 255);
        }
        // Resolution rule 1 keeps the paper's size: 96 x 64 pixels at 300 dpi are 64 x 43 at 200.
        applyImportRules(pages, ImportRules{0, 1});
        // With colour rule 0 the gray pages keep their 8 bits through the resampling.
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 8);
        QCOMPARE(pages.get_item(1).Params.DpiX, 200);
        QCOMPARE(pages.get_item(1).Params.DpiY, 200);
        // The height is 64 * 200 / 300 = 42.67, rounded to 43 and not cut to 42.
        QCOMPARE(pages.get_item(1).image().size(), QSize(64, 43));
    }

    void the200DpiRuleKeepsThePaperSize_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("dpiX");
        QTest::addColumn<int>("dpiY");
        QTest::addColumn<QSize>("expected");

        const QSize a4At200(1654, 2339);
        // Each side is scaled by 200 over its dpi and rounded: 2480 * 200 / 300 = 1653.3 gives
        // 1653, and 3508 * 200 / 300 = 2338.7 gives 2339.
        QTest::newRow("A4 scanned at 300 dpi, 1 bit")
            << QImage::Format_Mono << QSize(2480, 3508) << 300 << 300 << QSize(1653, 2339);
        QTest::newRow("A4 scanned at 400 dpi, gray")
            << QImage::Format_Grayscale8 << QSize(3307, 4677) << 400 << 400 << a4At200;
        QTest::newRow("Letter scanned at 300 dpi, colour")
            << QImage::Format_RGB888 << QSize(2550, 3300) << 300 << 300 << QSize(1700, 2200);
        // The axes scale separately: 1728 * 200 / 204 = 1694.1 across and 1100 * 200 / 98 = 2244.9
        // down, so the squashed fax gets its paper proportions back.
        QTest::newRow("fax at 204 x 98 dpi")
            << QImage::Format_Mono << QSize(1728, 1100) << 204 << 98 << QSize(1694, 2245);
        QTest::newRow("A4 photographed at 72 dpi")
            << QImage::Format_RGB888 << QSize(595, 842) << 72 << 72 << QSize(1653, 2339);
        // Taken at its word, 1654 x 2339 at 72 dpi would be a sheet of about 23 x 32 inches, while
        // at 200 dpi the same pixels are exactly A4. The label is corrected and the pixels stay.
        QTest::newRow("A4 at 200 dpi labelled 72")
            << QImage::Format_RGB888 << a4At200 << 72 << 72 << a4At200;
        QTest::newRow("landscape A4 at 200 dpi labelled 72")
            << QImage::Format_Mono << a4At200.transposed() << 72 << 72 << a4At200.transposed();
        QTest::newRow("Legal at 200 dpi labelled 96")
            << QImage::Format_Grayscale8 << QSize(1700, 2800) << 96 << 96 << QSize(1700, 2800);
        QTest::newRow("a true 200 dpi page")
            << QImage::Format_Mono << a4At200 << 200 << 200 << a4At200;
        QTest::newRow("no resolution stated")
            << QImage::Format_Mono << QSize(1000, 1400) << 0 << 0 << QSize(1000, 1400);
        // 3024 x 4032 is 42 x 56 inches at 72 dpi and about 15 x 20 at 200. The pixels are kept
        // here too, and only the label becomes 200.
        QTest::newRow("a 72 dpi photo no paper is this size")
            << QImage::Format_RGB888 << QSize(3024, 4032) << 72 << 72 << QSize(3024, 4032);
    }

    void the200DpiRuleKeepsThePaperSize()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, pixels);
        QFETCH(int, dpiX);
        QFETCH(int, dpiY);
        QFETCH(QSize, expected);

        // A block one inch square, one inch from the corner at the stated resolution (or at the
        // resolution the pixels really have when the label is a default).
        const bool relabelled = expected == pixels;
        const int inchX = relabelled || dpiX == 0 ? 200 : dpiX;
        const int inchY = relabelled || dpiY == 0 ? 200 : dpiY;
        TPaginaImagen original;
        QImage drawn(pixels, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        // The temporary painter ends with this statement, so the drawing is finished before the
        // image is converted below.
        QPainter(&drawn).fillRect(QRect(inchX, inchY, inchX, inchY), Qt::black);
        original.setImage(normalizeRaster(
            format == QImage::Format_RGB888 ? drawn
                                            : drawn.convertToFormat(format, Qt::ThresholdDither)));
        original.Params.DpiX = dpiX;
        original.Params.DpiY = dpiY;
        // Read after normalizeRaster(), so the test asks that the rule keep whatever depth the
        // page really had, not the one named in the row.
        const int bits = bitsPerPixel(original);

        TPaginasImagen pages;
        pages.add(original);
        applyImportRules(pages, ImportRules{0, 1});
        const TPaginaImagen& converted = pages.get_item(0);
        QCOMPARE(converted.image().size(), expected);
        QCOMPARE(converted.Params.DpiX, 200);
        QCOMPARE(converted.Params.DpiY, 200);
        QCOMPARE(bitsPerPixel(converted), bits);
        // The block is where it was on the paper, and the paper around it stays white.
        const auto inkAt = [&](int x, int y) { return qGray(converted.image().pixel(x, y)) < 128; };
        // In each row the block should end up near 200 to 400 on both axes. For the fax, 204 to
        // 408 across and 98 to 196 down both scale to that range, so 300 is inside, and 100 and
        // 500 are outside.
        QVERIFY(inkAt(300, 300));
        QVERIFY(!inkAt(100, 100));
        QVERIFY(!inkAt(500, 500));

        // The editor's "Ajustar a 200 dpi" never touches the pixels.
        TPaginaImagen marked = original;
        markAs200Dpi(marked);
        QCOMPARE(marked.image().size(), pixels);
        QCOMPARE(marked.Params.DpiX, 200);
        QCOMPARE(marked.Params.DpiY, 200);
    }

    void anyStatedResolutionThresholds_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("unknown") << 0;
        QTest::newRow("negative") << -300;
        // 31 times this value, or the next one, doesn't fit in an int, so a window size worked out
        // in plain int arithmetic would overflow.
        QTest::newRow("100,000,000 dpi") << 100000000;
        QTest::newRow("largest int") << std::numeric_limits<int>::max();
    }

    void anyStatedResolutionThresholds()
    {
        // The window grows with the resolution; whatever a page says, it stays within the page.
        QFETCH(int, dpi);
        TPaginaImagen p = page(QStringLiteral("gray200"));
        p.Params.DpiX = dpi;
        transformar_a_bw(p);
        QCOMPARE(bitsPerPixel(p), 1);
        QCOMPARE(p.image().pixelIndex(3, 3), 1);
        QCOMPARE(p.image().pixelIndex(80, 50), 0);
    }

    void conversionsRefuseADocumentOverItsLimits()
    {
        salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"),
                  QStringLiteral("1"));
        TPaginasImagen pages;
        TPaginaImagen big = page(QStringLiteral("bw200"));
        // 800 x 800 is 0.64 megapixels: one such page fits under the limit of 1, two together make
        // 1.28 and don't. The limit is on the sum of the pages.
        big.setImage(big.image().scaled(800, 800));
        pages.add(big);
        pages.add(big);
        QVERIFY_THROWS_EXCEPTION(Error, transformar_a_grises(pages));
        QVERIFY_THROWS_EXCEPTION(Error, applyImportRules(pages, ImportRules{1, 0}));
        // Nothing was half converted.
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 1);
        // The second page is checked as well, since a conversion that measured the pages as it
        // went could stop after changing the first.
        QCOMPARE(bitsPerPixel(pages.get_item(1)), 1);
        pages.remove(1);
        transformar_a_grises(pages);
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 8);

        // A page of 0.6 megapixels at 72 dpi is 4.6 at 200: counted at its new size.
        TPaginaImagen photo = page(QStringLiteral("gray200"));
        photo.setImage(photo.image().scaled(700, 900));
        photo.Params.DpiX = photo.Params.DpiY = 72;
        pages.clear();
        pages.add(photo);
        // 700 x 900 at 72 dpi would become about 1944 x 2500. The import rule and the direct
        // conversion must both refuse it, leaving pixels and label as they were.
        QVERIFY_THROWS_EXCEPTION(Error, applyImportRules(pages, ImportRules{0, 1}));
        QVERIFY_THROWS_EXCEPTION(Error, transformar_a_200_dpi(pages));
        QCOMPARE(pages.get_item(0).image().size(), QSize(700, 900));
        QCOMPARE(pages.get_item(0).Params.DpiX, 72);
    }

    void theThresholdSkipsPaperYetDecidesAsSauvola_data()
    {
        QTest::addColumn<QImage>("gray");
        QTest::addColumn<int>("dpi");

        // Text on white paper with anti-aliased edges, a tinted band and a faint stamp, as a
        // rendered PDF page; the same on noisy paper, as a scan; and the shapes at the edges of
        // the window arithmetic.
        QImage page(700, 500, QImage::Format_Grayscale8);
        page.fill(255);
        {
            // The inner block ends the painter before page.copy() below reads the pixels.
            QPainter painter(&page);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(QRect(0, 0, 700, 80), QColor(229, 229, 229));
            QFont font;
            font.setPixelSize(28);
            painter.setFont(font);
            painter.drawText(QPoint(20, 50), QStringLiteral("FACTURA COMERCIAL 0001"));
            painter.drawText(QPoint(20, 200), QStringLiteral("mercaderia despacho importe"));
            painter.setPen(QColor(153, 153, 153));
            painter.drawText(QPoint(300, 400), QStringLiteral("RECIBIDO ADUANA"));
            painter.setPen(QPen(Qt::black, 1));
            painter.drawLine(10, 300, 690, 320);
        }
        QImage noisy = page.copy();
        // A fixed seed gives the same noise on every run, so a failure can be repeated.
        quint32 seed = 7;
        for (int y = 0; y < noisy.height(); ++y) {
            uchar* line = noisy.scanLine(y);
            for (int x = 0; x < noisy.width(); ++x) {
                seed = seed * 1664525U + 1013904223U;
                // The top four bits give 0 to 15 to subtract, so white paper falls between 240 and
                // 255; the clamp stops dark pixels from wrapping round to white. The low bits of
                // such a generator repeat after at most 16 steps and would draw a pattern.
                line[x] = static_cast<uchar>(std::clamp(line[x] - int(seed >> 28), 0, 255));
            }
        }
        QImage uniform(40, 30, QImage::Format_Grayscale8);
        uniform.fill(128);
        QImage single(1, 1, QImage::Format_Grayscale8);
        single.fill(0);
        QImage block(200, 200, QImage::Format_Grayscale8);
        block.fill(255);
        QPainter(&block).fillRect(QRect(50, 50, 100, 100), Qt::black);
        QTest::newRow("rendered page") << page << 200;
        QTest::newRow("scanned page") << noisy << 200;
        // The copy asks for 700 rows of a page that has 500; QImage fills the missing ones with 0,
        // so the lower 200 rows are solid black.
        QTest::newRow("window wider than the page") << page.copy(0, 0, 9, 700) << 1200;
        QTest::newRow("uniform gray") << uniform << 200;
        QTest::newRow("one pixel") << single << 200;
        // The black square runs from 50 to 149, so a centred window of 31 pixels sees nothing but
        // ink from 65 to 134.
        QTest::newRow("windows all ink") << block << 200;
        QTest::newRow("absurd resolution") << page << 100000;
    }

    void theThresholdSkipsPaperYetDecidesAsSauvola()
    {
        QFETCH(QImage, gray);
        QFETCH(int, dpi);
        // The window is never under 15, and | 1 makes it odd so that it has a centre pixel: 200
        // dpi gives 31, 1200 gives 186 and then 187, and 100000 gives 15501, far wider than the
        // page.
        const int window = std::max(15, 31 * dpi / 200) | 1;
        // The plain Sauvola result is the reference, and the two images must agree in every pixel.
        QCOMPARE(binarization::toBlackAndWhite(gray, dpi),
                 binarization::sauvola(gray, window, 0.2));
    }

    void shadedPaperStaysWhiteAndTextStaysBlack()
    {
        // Paper darkening from white to mid gray across the page, text on both sides.
        QImage gray(800, 300, QImage::Format_Grayscale8);
        for (int y = 0; y < gray.height(); ++y) {
            uchar* line = gray.scanLine(y);
            for (int x = 0; x < gray.width(); ++x) {
                // Runs from 250 at the left edge to 157 at x = 500 and 101 at the last column,
                // still lighter than the text at 40.
                line[x] = static_cast<uchar>(250 - x * 150 / gray.width());
            }
        }
        QPainter painter(&gray);
        painter.setPen(QColor(40, 40, 40));
        QFont font;
        font.setPixelSize(40);
        painter.setFont(font);
        painter.drawText(QRect(20, 100, 300, 60), Qt::AlignLeft, QStringLiteral("FACTURA"));
        painter.drawText(QRect(500, 100, 300, 60), Qt::AlignLeft, QStringLiteral("FACTURA"));
        // The painter would otherwise stay active on the image until the function returns.
        painter.end();

        const QImage mono = binarization::toBlackAndWhite(gray);
        // Starts below the text, which ends at row 159, so any black pixel counted here is paper
        // taken for ink.
        const QRect darkPaper(500, 200, 280, 90);
        const QRect darkText(500, 100, 250, 60);
        const QRect lightText(20, 100, 250, 60);
        QCOMPARE(ink(mono, darkPaper), 0);
        QVERIFY(ink(mono, darkText) > 500);
        QVERIFY(ink(mono, lightText) > 500);
        // A global threshold turns the dark paper black: the reason for the adaptive one.
        QVERIFY(ink(binarization::otsu(gray), darkPaper) > darkPaper.width() * 10);
    }
};

// The generated main() creates the application object that drawing text needs. The moc output is
// included next because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestImageTransforms)
#include "test_image_transforms.moc"
