/*
 * Runs pages through the checks made before saving, the conversions between colour, gray and black
 * and white, and the import rules, then compares depth, size, stated resolution and a few sample
 * pixels. Most pages carry a black block on white paper, so one point inside it and one outside
 * are enough to detect a lost or inverted image. The last test draws its own unevenly lit page to
 * compare adaptive thresholding with a global threshold.
 */
#include "common/error.h"
#include "common/settings_store.h"
#include "image_fixtures.h"
#include "images/binarization.h"
#include "images/transforms.h"
#include "support/isolated_environment.h"

#include <QPainter>
#include <QTest>

#include <limits>

using namespace tramidoc;

namespace {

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
    // Whatever name was not matched above gives the 24-bit page at 300 dpi; color300 arrives here.
    return test::pageWithBlock(QImage::Format_RGB888, 300, 300);
}

// Counts black pixels by adding up colour indexes, so it needs a one-bit image in which index 1 is
// black, and an area that lies inside it. QRect's bottom() and right() are the last row and column
// within the area, hence the <= in both loops.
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
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    void cleanup() { env_.reset(); }

    // Kinds are page names separated by spaces, in page order. An empty message means that the
    // document may be saved.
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
        QTest::newRow("only the horizontal resolution counts")
            << QStringLiteral("bw200x300") << false << false << "";
        QTest::newRow("the first wrong page is named")
            << QStringLiteral("bw200 bw200 gray200 color300") << false << false
            << "Pagina 3 - Imagen en 8 bits de color";
        // Page 1 already has the wrong resolution, yet page 2 is named: the bits of all pages are
        // checked before the resolution of any.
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
        for (const QString& kind : kinds.split(u' ')) {
            pages.add(page(kind));
        }
        // No objection comes back as an empty optional, which is compared here as an empty string.
        QCOMPARE(checkPages(pages, skipBwCheck, skipResolutionCheck).value_or(QString()), message);
    }

    // The steps build on one another over the same two pages: to one bit, back to gray, then to
    // 200 dpi. Their order matters, since each check assumes the state left by the step before.
    void transformsAndImportRules()
    {
        TPaginasImagen pages;
        pages.add(page(QStringLiteral("color300")));
        pages.add(page(QStringLiteral("bw300")));

        transformar_a_bw(pages);
        for (const TPaginaImagen& p : pages) {
            QCOMPARE(bitsPerPixel(p), 1);
            QCOMPARE(p.Img.size(), QSize(96, 64));
            QCOMPARE(p.Img.pixelIndex(3, 3), 1);
            QCOMPARE(p.Img.pixelIndex(80, 50), 0);
        }
        // A page turned to black and white by hand goes back to gray under colour rule 1.
        applyImportRules(pages, ImportRules{1, 0});
        for (const TPaginaImagen& p : pages) {
            QCOMPARE(bitsPerPixel(p), 8);
            QCOMPARE(p.Params.DpiX, 300);
            QCOMPARE(qGray(p.Img.pixel(3, 3)), 0);
            QCOMPARE(qGray(p.Img.pixel(80, 50)), 255);
        }
        // With the first rule at 0 the depth stays at 8 bits. The second sets the resolution from
        // 300 to 200 while the size remains 96 x 64, so the number is restated and the pixels are
        // not resampled.
        applyImportRules(pages, ImportRules{0, 1});
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 8);
        QCOMPARE(pages.get_item(1).Params.DpiX, 200);
        QCOMPARE(pages.get_item(1).Params.DpiY, 200);
        QCOMPARE(pages.get_item(1).Img.size(), QSize(96, 64));
    }

    // Zero and negative values would give no usable window, and the largest int would overflow if
    // it were multiplied before being bounded.
    void anyStatedResolutionThresholds_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("unknown") << 0;
        QTest::newRow("negative") << -300;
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
        QCOMPARE(p.Img.pixelIndex(3, 3), 1);
        QCOMPARE(p.Img.pixelIndex(80, 50), 0);
    }

    void conversionsRefuseADocumentOverItsLimits()
    {
        salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"),
                  QStringLiteral("1"));
        TPaginasImagen pages;
        TPaginaImagen big = page(QStringLiteral("bw200"));
        // One page of 800 x 800 is 640,000 pixels and fits in the megapixel; two make 1,280,000
        // and do not.
        big.Img = big.Img.scaled(800, 800);
        pages.add(big);
        pages.add(big);
        QVERIFY_THROWS_EXCEPTION(Error, transformar_a_grises(pages));
        QVERIFY_THROWS_EXCEPTION(Error, applyImportRules(pages, ImportRules{1, 0}));
        // Nothing was half converted.
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 1);
        QCOMPARE(bitsPerPixel(pages.get_item(1)), 1);
        // With one page left the same conversion goes through, so it was the total of the document
        // that was refused and not a page.
        pages.remove(1);
        transformar_a_grises(pages);
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 8);
    }

    void shadedPaperStaysWhiteAndTextStaysBlack()
    {
        // Paper darkening from white to mid gray across the page, text on both sides.
        QImage gray(800, 300, QImage::Format_Grayscale8);
        for (int y = 0; y < gray.height(); ++y) {
            uchar* line = gray.scanLine(y);
            for (int x = 0; x < gray.width(); ++x) {
                // The paper falls from 250 at the left edge to 101 at the right: at x = 799 the
                // integer division takes off 149. Even there it stays lighter than the text, drawn
                // at 40.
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
        // Painting has to end before the image is read by the conversions.
        painter.end();

        const QImage mono = binarization::toBlackAndWhite(gray);
        // Blank paper below the right-hand text, where the gray runs from 157 down to 104. The
        // adaptive result may not have a single black pixel in it, while the global threshold must
        // blacken more than 2,800 of its 25,200.
        const QRect darkPaper(500, 200, 280, 90);
        const QRect darkText(500, 100, 250, 60);
        const QRect lightText(20, 100, 250, 60);
        QCOMPARE(ink(mono, darkPaper), 0);
        // Text areas hold 15,000 pixels each; more than 500 black ones show that the strokes
        // survived without depending on the font's exact shape.
        QVERIFY(ink(mono, darkText) > 500);
        QVERIFY(ink(mono, lightText) > 500);
        // A global threshold turns the dark paper black: the reason for the adaptive one.
        QVERIFY(ink(binarization::otsu(gray), darkPaper) > darkPaper.width() * 10);
    }
};

QTEST_MAIN(TestImageTransforms)
#include "test_image_transforms.moc"
