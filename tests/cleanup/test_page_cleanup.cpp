#include "capture/file_capture.h"
#include "capture/import_rules.h"
#include "capture/scanner.h"
#include "cleanup/capture_cleanup.h"
#include "cleanup/leptonica_pix.h"
#include "cleanup/page_cleanup.h"
#include "cleanup/proposed_removal.h"
#include "common/progress.h"
#include "edge_sheets.h"
#include "raster/tiff_codec.h"
#include "support/isolated_environment.h"
#include "support/page_measures.h"
#include "support/pdf_pages.h"
#include "support/sane_test_scanner.h"
#include "support/scanned_sheets.h"

#include <QFile>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <functional>

using namespace tramidoc;

namespace {

using Draw = std::function<void(QPainter&)>;

constexpr double kTurnAllowance = 0.03;

const ImportRules kAllRules{
    .tratamiento_color = 2,
    .cleanup = {.enderezar = true, .quitar_blancas = true, .limpiar = true}};

// A scanned sheet as the import takes it in: 8-bit gray at 200 dpi.
TPaginaImagen scanned(const QImage& gray)
{
    TPaginaImagen page;
    page.setImage(gray);
    page.Params.DpiX = 200;
    page.Params.DpiY = 200;
    return page;
}

TPaginaImagen imported(const QImage& gray, const ImportRules& rules = kAllRules)
{
    TPaginaImagen page = scanned(gray);
    applyImportRules(page, rules);
    return page;
}

// The invoice of the suites printed to PDF and read back as the import renders it.
const QImage& invoice()
{
    static const QImage sheet = [] {
        const test::IsolatedEnvironment env;
        TPaginasImagen pages;
        cargar_de_archivo(pages, test::writeInvoicePdf(env.path(QStringLiteral("factura.pdf"))),
                          false, {}, nullptr);
        return pages.get_item(0).image().convertToFormat(QImage::Format_Grayscale8);
    }();
    return sheet;
}

// 255 where the invoice has ink, placed as on a scan of it.
QImage invoiceInk()
{
    QImage ink(invoice().width() + 2 * test::kLidBorder, invoice().height() + 2 * test::kLidBorder,
               QImage::Format_Grayscale8);
    ink.fill(0);
    for (int y = 0; y < invoice().height(); ++y) {
        const uchar* in = invoice().constScanLine(y);
        uchar* out = ink.scanLine(y + test::kLidBorder);
        for (int x = 0; x < invoice().width(); ++x) {
            out[x + test::kLidBorder] = in[x] < 128 ? 255 : 0;
        }
    }
    return ink;
}

// Where the invoice's text and table lie on a scan of it.
QRect invoiceText()
{
    return QRect(test::kLidBorder + 120, test::kLidBorder + 160, 1420, 1980);
}

int inkIn(const QImage& mono, QRect area)
{
    int blacks = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            blacks += test::isInk(mono, x, y) ? 1 : 0;
        }
    }
    return blacks;
}

// The ink of `before` within `area` that `after` no longer has.
int lostInk(const QImage& before, const QImage& after, QRect area)
{
    int lost = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            lost += test::isInk(before, x, y) && !test::isInk(after, x, y) ? 1 : 0;
        }
    }
    return lost;
}

// A 1-bit page at 200 dpi after the border rule.
QImage withoutItsBorder(const QImage& mono)
{
    const PixPtr pix = toPix(TPaginaImagen(mono).image());
    const PixPtr cleaned = withoutBorder(*pix, 200);
    return fromPix(*cleaned);
}

enum class Side { Left, Top, Right, Bottom };

// A scan of `sheet` with the black lid beyond one of its sides only, and where the sheet lies.
QImage lidBeside(const QImage& sheet, Side side, QRect* paper)
{
    const QImage scan = test::scannedSheet(sheet, 0, 21 + static_cast<int>(side), 8, 0);
    const int lid = test::kLidBorder;
    QRect kept(lid, lid, sheet.width(), sheet.height());
    switch (side) {
    case Side::Left: kept.setLeft(0); break;
    case Side::Top: kept.setTop(0); break;
    case Side::Right: kept.setRight(scan.width() - 1); break;
    case Side::Bottom: kept.setBottom(scan.height() - 1); break;
    }
    *paper = QRect(QPoint(lid, lid) - kept.topLeft(), sheet.size());
    return scan.copy(kept);
}

} // namespace

Q_DECLARE_METATYPE(Side)

class TestPageCleanup : public QObject {
    Q_OBJECT

    // Reading and the conversions consult the settings: never the user's own.
    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    void initTestCase()
    {
        // SANE's folder outlives every test's own environment.
        test::useSaneTestScanner();
    }
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    void cleanup() { env_.reset(); }

    void straightensCrookedPages_data()
    {
        QTest::addColumn<double>("degrees");
        for (const double degrees : {-7.0, -5.5, -3.0, -1.2, -0.4, 0.6, 2.0, 3.7, 5.0, 7.0}) {
            QTest::addRow("%+.1f", degrees) << degrees;
        }
    }

    // Fed crooked, with sensor noise, dust and the lid round it: the page comes out straight to
    // within 0.2 degrees, its border and specks gone, as legible as the sheet fed straight.
    void straightensCrookedPages()
    {
        QFETCH(double, degrees);
        static const double straightF = [] {
            const TPaginaImagen page = imported(test::scannedSheet(invoice(), 0, 1));
            return test::inkFMeasure(page.image(), invoiceInk(), invoiceText());
        }();
        const TPaginaImagen page = imported(test::scannedSheet(invoice(), degrees, 1));
        QCOMPARE(page.image().format(), QImage::Format_Mono);
        QCOMPARE(page.blank, BlankPage::No);
        const double left = test::profileSkew(page.image());
        QVERIFY2(std::abs(left) < 0.2, qPrintable(QStringLiteral("skew left %1").arg(left)));
        const double f = test::inkFMeasure(page.image(), invoiceInk(), invoiceText(), left);
        // A 1-bit page cannot turn without moving stroke edges by up to a pixel, which the pixel
        // measure counts against it: within 0.03 of the sheet fed straight.
        QVERIFY2(f >= straightF - kTurnAllowance,
                 qPrintable(QStringLiteral("F %1, fed straight %2").arg(f).arg(straightF)));
        // The lid's black, at the scan's corners and along its edges, is gone.
        QCOMPARE(inkIn(page.image(), QRect(0, 0, page.image().width(), 40)), 0);
        QCOMPARE(inkIn(page.image(), QRect(0, 0, 40, page.image().height())), 0);
    }

    void removesBlankPages_data()
    {
        QTest::addColumn<QImage>("scan");
        QTest::addRow("white") << test::scannedSheet(test::whiteSheet(), 0.8, 2);
        QTest::addRow("light noise") << test::scannedSheet(test::whiteSheet(), -1.5, 3, 16, 3000);
        QTest::addRow("show-through") << test::scannedSheet(test::showThrough(invoice()), 0.3, 4);
        QTest::addRow("punched holes")
            << test::scannedSheet(test::sheetWith(test::drawPunchedHoles), -0.5, 5);
        QTest::addRow("show-through and holes") << test::scannedSheet(
            [] {
                QImage sheet = test::showThrough(invoice());
                QPainter painter(&sheet);
                test::drawPunchedHoles(painter);
                return sheet;
            }(),
            1.0, 6);
    }

    void removesBlankPages()
    {
        QFETCH(QImage, scan);
        QCOMPARE(imported(scan).blank, BlankPage::Proposed);
    }

    void keepsPagesWithAnyMark_data()
    {
        QTest::addColumn<QImage>("scan");
        const auto sheet = [](const Draw& draw, double degrees, int seed) {
            return test::scannedSheet(test::sheetWith(draw), degrees, seed);
        };
        QTest::addRow("signature") << sheet(test::drawSignature, 0.4, 7);
        QTest::addRow("stamp") << sheet([](QPainter& p) { test::drawStamp(p); }, -0.9, 8);
        QTest::addRow("faded stamp")
            << sheet([](QPainter& p) { test::drawStamp(p, true); }, 0.6, 18);
        QTest::addRow("handwritten number") << sheet(test::drawHandwrittenNumber, 0.0, 9);
        QTest::addRow("one line of text") << sheet(test::drawOneLine, 2.5, 10);
        QTest::addRow("handwritten number beside the holes") << sheet(
            [](QPainter& p) {
                test::drawPunchedHoles(p);
                p.translate(-test::mm(15), test::mm(100));
                test::drawHandwrittenNumber(p);
            },
            0.2, 11);
        QTest::addRow("signature over show-through") << test::scannedSheet(
            [] {
                QImage back = test::showThrough(invoice());
                QPainter painter(&back);
                painter.setRenderHint(QPainter::Antialiasing);
                test::drawSignature(painter);
                return back;
            }(),
            -0.3, 12);
        QTest::addRow("invoice") << test::scannedSheet(invoice(), 1.0, 13);
    }

    void keepsPagesWithAnyMark()
    {
        QFETCH(QImage, scan);
        QCOMPARE(imported(scan).blank, BlankPage::No);
    }

    // Print that runs off the paper's edge is the document: the border rule leaves every pixel
    // of it, fed in edge to edge as a lineart scanner gives it, through the import's threshold,
    // or as a halftone.
    void printToTheEdgeStays_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<QRect>("printed");
        const auto imported = [](const QImage& sheet) {
            // No dust: what goes must be only what the border rule takes.
            const QImage scan =
                test::scannedSheet(sheet, 0, 19, 8, 0)
                    .copy(test::kLidBorder, test::kLidBorder, sheet.width(), sheet.height());
            return ::imported(scan, ImportRules{.tratamiento_color = 2}).image();
        };
        const test::EdgeSheet band = test::letterheadBand();
        QTest::addRow("letterhead band") << test::lineart(band.sheet) << band.printed;
        QTest::addRow("letterhead band, thresholded") << imported(band.sheet) << band.printed;
        const test::EdgeSheet table = test::tableToTheEdges();
        QTest::addRow("table") << test::lineart(table.sheet) << table.printed;
        QTest::addRow("table, thresholded") << imported(table.sheet) << table.printed;
        const test::EdgeSheet logo = test::logoCutByTheEdge();
        QTest::addRow("logo") << test::lineart(logo.sheet) << logo.printed;
        QTest::addRow("logo, thresholded") << imported(logo.sheet) << logo.printed;
        const test::EdgeSheet photo = test::photoToTheEdge();
        QTest::addRow("photo") << test::dithered(photo.sheet) << photo.printed;
        QTest::addRow("photo, thresholded") << imported(photo.sheet) << photo.printed;
    }

    void printToTheEdgeStays()
    {
        QFETCH(QImage, page);
        QFETCH(QRect, printed);
        const QImage before = TPaginaImagen(page).image();
        QVERIFY(inkIn(before, printed) > 0);
        const QImage after = withoutItsBorder(page);
        QCOMPARE(lostInk(before, after, printed), 0);
    }

    // The lid beyond any one side of the sheet goes; the sheet's text stays whole.
    void theLidBesideASideGoes_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addRow("left") << Side::Left;
        QTest::addRow("top") << Side::Top;
        QTest::addRow("right") << Side::Right;
        QTest::addRow("bottom") << Side::Bottom;
    }

    void theLidBesideASideGoes()
    {
        QFETCH(Side, side);
        QRect paper;
        const QImage scan = lidBeside(test::sheetWith(test::drawOneLine), side, &paper);
        const QImage before = ::imported(scan, ImportRules{.tratamiento_color = 2}).image();
        const QImage after = withoutItsBorder(before);
        const QRect text(paper.left() + test::mm(18), paper.top() + test::mm(52), test::mm(160),
                         test::mm(12));
        QVERIFY(inkIn(before, text) > 1000);
        QCOMPARE(lostInk(before, after, text), 0);
        QRect lid = QRect(QPoint(0, 0), scan.size());
        switch (side) {
        case Side::Left: lid.setRight(paper.left() - 1); break;
        case Side::Top: lid.setBottom(paper.top() - 1); break;
        case Side::Right: lid.setLeft(paper.right() + 1); break;
        case Side::Bottom: lid.setTop(paper.bottom() + 1); break;
        }
        QVERIFY(inkIn(before, lid) > lid.width() * lid.height() / 10);
        QCOMPARE(inkIn(after, lid), 0);
    }

    // SANE's test scanner gives a grid of 10 mm squares, edge to edge: every rule on, each of
    // its ten pages comes out as it went in, none proposed as blank.
    void theTestScannersGridStays()
    {
        TPaginasImagen pages;
        QVERIFY(escanear(QStringLiteral("test:0"), pages));
        QCOMPARE(pages.count(), 10);
        const TPaginasImagen scanned = pages;
        applyImportRules(pages, kAllRules);
        QCOMPARE(proposedPages(pages), QList<int>{});
        for (int i = 0; i < pages.count(); ++i) {
            const QImage before = scanned.get_item(i).image();
            const QImage after = pages.get_item(i).image();
            QCOMPARE(lostInk(before, after, before.rect()), 0);
        }
    }

    // A batch of sheets with nothing on them but the lid round them: every page but the one the
    // document keeps is proposed as blank, as it will be stored, and shown so.
    void aBatchCleanedWhiteIsProposed()
    {
        TPaginasImagen pages;
        for (const int seed : {31, 32, 33}) {
            pages.add(scanned(test::scannedSheet(test::whiteSheet(), 0.5, seed)));
        }
        applyImportRules(pages, kAllRules);
        QCOMPARE(proposedPages(pages), (QList<int>{2, 3}));
        // The lid is gone from every page; what is left is a pair of specks or so.
        for (const TPaginaImagen& page : pages) {
            const QImage& image = page.image();
            const int lid = test::kLidBorder - 20;
            QCOMPARE(inkIn(image, QRect(0, 0, image.width(), lid)), 0);
            QCOMPARE(inkIn(image, QRect(0, image.height() - lid, image.width(), lid)), 0);
            QCOMPARE(inkIn(image, QRect(0, 0, lid, image.height())), 0);
            QCOMPARE(inkIn(image, QRect(image.width() - lid, 0, lid, image.height())), 0);
            QVERIFY(inkIn(image, image.rect()) < 100);
        }
    }

    // Specks go only when alone: the decimal point of an amount in small type stays.
    void specksGoButPointsOfAmountsStay()
    {
        QImage sheet = test::sheetWith([](QPainter& p) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(20); // 7 points
            p.setFont(font);
            p.drawText(QPoint(200, 300), QStringLiteral("1.234.567,89"));
        });
        const TPaginaImagen clean =
            imported(test::scannedSheet(sheet, 0, 14, 0, 0), ImportRules{.tratamiento_color = 2});
        QImage dusty = clean.image();
        // Specks of one and two pixels, alone on the paper.
        for (const QPoint at : {QPoint(900, 900), QPoint(1200, 400), QPoint(400, 1800)}) {
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    dusty.setPixel(at + QPoint(dx, dy), 1);
                }
            }
        }
        dusty.setPixel(1500, 2000, 1);
        const PixPtr pix = toPix(dusty);
        const PixPtr cleaned = withoutSpecks(*pix, 200);
        QCOMPARE(fromPix(*cleaned), clean.image());
    }

    // The rule cleans text, never a picture: a photograph printed as a halftone keeps every dot
    // (the page's own toned paper dithered with it, or its palest parts dots far apart), while
    // the dust of a scanned text page goes.
    void specksGoFromTextButAHalftoneKeepsItsDots_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<QRect>("area"); // the picture, or the text
        QTest::addColumn<bool>("picture");
        const QRect photo(test::mm(20), test::mm(30), test::kA4Width - test::mm(40), test::mm(200));
        const auto photograph = [&photo](int paper, int light, int dark) {
            QImage sheet = test::whiteSheet();
            sheet.fill(paper);
            QPainter p(&sheet);
            QLinearGradient sky(photo.topLeft(), photo.bottomRight());
            sky.setColorAt(0, QColor(dark, dark, dark));
            sky.setColorAt(1, QColor(light, light, light));
            p.fillRect(photo, sky);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(dark, dark, dark));
            p.drawEllipse(photo.center(), test::mm(40), test::mm(30));
            p.end();
            return test::dithered(sheet);
        };
        QTest::newRow("grey photograph on toned paper")
            << photograph(248, 200, 110) << photo << true;
        QTest::newRow("pale photograph") << photograph(255, 254, 236) << photo << true;
        const QRect text(test::mm(25), test::mm(30), test::mm(160), test::mm(20));
        const QImage letter = test::sheetWith([&text](QPainter& p) {
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(28);
            p.setFont(font);
            p.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("Factura 0001-00012345\nTotal 1.234,56"));
        });
        // Inside the sheet's edge, which the optics blur into the lid.
        constexpr int kInside = 4;
        const QImage dusty = test::scannedSheet(letter, 0, 23, 0, 100)
                                 .copy(test::kLidBorder + kInside, test::kLidBorder + kInside,
                                       letter.width() - 2 * kInside, letter.height() - 2 * kInside);
        QTest::newRow("text with the scanner's dust")
            << ::imported(dusty, ImportRules{.tratamiento_color = 2}).image() << text << false;
    }

    void specksGoFromTextButAHalftoneKeepsItsDots()
    {
        QFETCH(QImage, page);
        QFETCH(QRect, area);
        QFETCH(bool, picture);
        TPaginaImagen cleaned(page);
        cleaned.Params.DpiX = cleaned.Params.DpiY = 200;
        cleanUpPage(cleaned, {.limpiar = true});
        const QImage before = TPaginaImagen(page).image();
        const QImage after = cleaned.image();
        if (picture) {
            QVERIFY(inkIn(before, area) > 0);
            QCOMPARE(lostInk(before, after, area), 0);
            return;
        }
        // Ink beyond the text and the reach of its letters is dust.
        const QRect letters = area.adjusted(-test::mm(3), -test::mm(3), test::mm(3), test::mm(3));
        const auto dust = [&letters](const QImage& mono) {
            return inkIn(mono, mono.rect()) - inkIn(mono, letters);
        };
        QVERIFY(dust(before) > 0);
        QCOMPARE(dust(after), 0);
    }

    void aDocumentNeverBecomesEmpty()
    {
        const QImage white = test::scannedSheet(test::whiteSheet(), 0, 15);
        TPaginasImagen blanks;
        blanks.add(scanned(white));
        blanks.add(scanned(white));
        applyImportRules(blanks, kAllRules);
        QCOMPARE(proposedPages(blanks), QList<int>{2});
        QCOMPARE(removeProposedPages(blanks), QList<int>{2});
        QCOMPARE(blanks.count(), 1);

        TPaginasImagen pages;
        pages.add(scanned(white));
        pages.add(scanned(test::scannedSheet(test::sheetWith(test::drawOneLine), 0, 16)));
        pages.add(scanned(white));
        applyImportRules(pages, kAllRules);
        QCOMPARE(proposedPages(pages), (QList<int>{1, 3}));
        // Taken back, a page stays so when the rules run again (pages added in the editor).
        takeBack(pages.get_item(2));
        applyImportRules(pages, kAllRules);
        QCOMPARE(proposedPages(pages), QList<int>{1});
        QCOMPARE(removeProposedPages(pages), QList<int>{1});
        QCOMPARE(pages.count(), 2);
        QCOMPARE(pages.get_item(1).blank, BlankPage::Kept);
    }

    // Reading a file for a new document names the pages found blank to its progress bar, the
    // progress box of the windows.
    void readingNamesTheBlankPages()
    {
        struct Bar final : ProgressBar {
            QList<int> blanks;
            void setValue(int) override {}
            void blankPage(int number) override { blanks << number; }
        } bar;
        TPaginasImagen sheets;
        for (const QImage& sheet : {test::sheetWith(test::drawOneLine), test::whiteSheet(),
                                    test::sheetWith(test::drawSignature), test::whiteSheet()}) {
            sheets.add(imported(sheet, ImportRules{.tratamiento_color = 2}));
        }
        const QString file = env_->path(QStringLiteral("lote.tif"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(tiff::writeGroup4(sheets));
        out.close();
        TPaginasImagen pages;
        QVERIFY(cargar_de_archivo(pages, file, true, kAllRules, &bar));
        QCOMPARE(bar.blanks, (QList<int>{2, 4}));
        QCOMPARE(proposedPages(pages), (QList<int>{2, 4}));
    }

    // With the rules off, as an installation from before them has them, and on a page that is
    // not black and white, nothing changes.
    void pagesTheRulesDoNotTouch_data()
    {
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("rulesOn");
        QTest::addRow("rules off") << 2 << false;
        QTest::addRow("gray page") << 1 << true;
        QTest::addRow("colour kept") << 0 << true;
    }

    void pagesTheRulesDoNotTouch()
    {
        QFETCH(int, colour);
        QFETCH(bool, rulesOn);
        const QImage scan = test::scannedSheet(test::whiteSheet(), 3, 17);
        ImportRules rules{.tratamiento_color = colour};
        if (rulesOn) {
            rules.cleanup = kAllRules.cleanup;
        }
        const TPaginaImagen page = imported(scan, rules);
        const TPaginaImagen expected = imported(scan, ImportRules{.tratamiento_color = colour});
        QCOMPARE(page.image(), expected.image());
        QCOMPARE(page.blank, BlankPage::No);
    }
};

QTEST_MAIN(TestPageCleanup)
#include "test_page_cleanup.moc"
