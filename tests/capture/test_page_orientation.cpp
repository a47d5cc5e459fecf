#include "capture/file_capture.h"
#include "capture/import_rules.h"
#include "cleanup/page_orientation.h"
#include "common/progress.h"
#include "raster/tiff_codec.h"
#include "raster/transforms.h"
#include "reading/page_reader.h"
#include "support/document_corpus.h"
#include "support/isolated_environment.h"
#include "support/photo_page.h"
#include "support/scanned_sheets.h"
#include "support/word_recall.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

using namespace tramidoc;

namespace {

// The rules of a new installation's capture: black and white at 200 dpi, every clean-up rule.
const ImportRules kRules{2, 1, CleanupRules{true, true, true}};

// The first page of a generated document, captured upright.
const TPaginaImagen& uprightPage(int typeIndex, int variant)
{
    static std::map<std::pair<int, int>, TPaginaImagen> pages;
    auto found = pages.find({typeIndex, variant});
    if (found == pages.end()) {
        const test::CorpusDocument document =
            test::corpusDocument({.typeIndex = typeIndex, .variant = variant, .seed = 7});
        found = pages.emplace(std::pair{typeIndex, variant}, document.pages.get_item(0)).first;
    }
    return found->second;
}

// `page` as a sheet fed `clockwiseTurns` quarter turns clockwise, nothing known of it.
TPaginaImagen fedTurned(const TPaginaImagen& page, int clockwiseTurns)
{
    TPaginaImagen fed = page;
    turnPage(fed, clockwiseTurns);
    fed.orientation = PageOrientation::NotLooked;
    fed.clockwiseTurns = 0;
    fed.pack();
    return fed;
}

// A sheet of the clean-up suites (drawn on white A4 at 200 dpi), as the scanner's 1 bit gives it.
TPaginaImagen sheetPage(void (*draw)(QPainter&))
{
    QImage sheet = test::whiteSheet();
    {
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    TPaginaImagen page(sheet, PageParams{.DpiX = 200, .DpiY = 200});
    transformar_a_bw(page);
    return page;
}

QStringList wordsRead(const TPaginaImagen& page)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return threadReader(QStringLiteral("spa+eng"))
        .read(page)
        .value_or(QString())
        .split(space, Qt::SkipEmptyParts);
}

// What the capture told its progress bar of the pages it turned.
struct TurnsHeard final : ProgressBar {
    QList<std::pair<int, int>> turned;
    void setValue(int /*value*/) override {}
    void turnedPage(int number, int clockwiseTurns) override
    {
        turned.append({number, clockwiseTurns});
    }
};

} // namespace

class TestPageOrientation : public QObject {
    Q_OBJECT

    std::unique_ptr<test::IsolatedEnvironment> env_;

    // The pages written as a Group 4 TIFF and captured from it as a new document.
    TPaginasImagen captured(const TPaginasImagen& sheets, TurnsHeard& heard)
    {
        const QString file = env_->path(QStringLiteral("lote.tif"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(tiff::writeGroup4(sheets)) < 0) {
            qFatal("cannot write %s", qPrintable(file));
        }
        out.close();
        TPaginasImagen pages;
        if (!cargar_de_archivo(pages, file, true, kRules, &heard)) {
            qFatal("cannot read %s", qPrintable(file));
        }
        return pages;
    }

private slots:
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    void cleanup() { env_.reset(); }

    void storedUprightAndReadAsWell_data()
    {
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("fed"); // quarter turns clockwise
        // An invoice in Spanish and a packing list in English, in two of the corpus's fonts.
        for (const auto& [typeIndex, variant] : {std::pair{0, 0}, std::pair{6, 3}}) {
            for (int fed = 0; fed < 4; ++fed) {
                QTest::addRow("type %d variant %d fed %d", typeIndex + 1, variant, fed * 90)
                    << typeIndex << variant << fed;
            }
        }
    }

    // Fed upside down or on either side, the page is stored as it is when fed upright, pixel for
    // pixel, the capture names the turn, and the reading reads the words of the upright page.
    void storedUprightAndReadAsWell()
    {
        QFETCH(int, typeIndex);
        QFETCH(int, variant);
        QFETCH(int, fed);
        const TPaginaImagen& upright = uprightPage(typeIndex, variant);
        QCOMPARE(upright.orientation, PageOrientation::Upright);
        TPaginasImagen sheets;
        sheets.add(fedTurned(upright, fed));
        TurnsHeard heard;
        const TPaginasImagen pages = captured(sheets, heard);
        QCOMPARE(pages.count(), 1);
        const TPaginaImagen& page = pages.get_item(0);
        const int turned = (4 - fed) % 4;
        QCOMPARE(page.orientation, fed == 0 ? PageOrientation::Upright : PageOrientation::Turned);
        QCOMPARE(page.clockwiseTurns, turned);
        const QList<std::pair<int, int>> named =
            fed == 0 ? QList<std::pair<int, int>>{} : QList<std::pair<int, int>>{{1, turned}};
        QCOMPARE(heard.turned, named);
        QCOMPARE(page.image(), upright.image());
        const QStringList words = wordsRead(upright);
        QVERIFY(words.size() > 40);
        const QStringList read = wordsRead(page);
        QVERIFY2(100.0 * test::wordRecall(words, read) >= 99.0,
                 qPrintable(read.join(QLatin1Char(' '))));
    }

    // A page of one line says too little to be turned on its own; fed upside down among pages
    // the check turns, it is turned with them, and the capture names it too.
    void batchTurnsThePageItCannotDecide()
    {
        const TPaginaImagen oneLine = sheetPage(test::drawOneLine);
        TPaginasImagen alone;
        alone.add(fedTurned(oneLine, 2));
        applyImportRules(alone, kRules);
        QCOMPARE(alone.get_item(0).orientation, PageOrientation::Unsure);
        QCOMPARE(alone.get_item(0).clockwiseTurns, 2);

        TPaginasImagen sheets;
        sheets.add(fedTurned(uprightPage(0, 0), 2));
        sheets.add(fedTurned(oneLine, 2));
        sheets.add(fedTurned(uprightPage(6, 3), 2));
        TurnsHeard heard;
        const TPaginasImagen pages = captured(sheets, heard);
        for (const TPaginaImagen& page : pages) {
            QCOMPARE(page.orientation, PageOrientation::Turned);
            QCOMPARE(page.clockwiseTurns, 2);
        }
        QCOMPARE(pages.get_item(0).image(), uprightPage(0, 0).image());
        std::sort(heard.turned.begin(), heard.turned.end());
        const QList<std::pair<int, int>> named{{1, 2}, {2, 2}, {3, 2}};
        QCOMPARE(heard.turned, named);
    }

    void pageWithoutTextNeverTurned_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fed");
        const char* kinds[] = {"halftone photo", "dithered photo", "gray photo",
                               "stamp",          "signature",      "handwritten number"};
        for (int kind = 0; kind < 6; ++kind) {
            for (int fed = 0; fed < 4; ++fed) {
                QTest::addRow("%s fed %d", kinds[kind], fed * 90) << kind << fed;
            }
        }
    }

    // A photograph, a stamp, a signature or a number written by hand gives no text to tell its
    // way up by: whichever way it was fed, it is stored as fed.
    void pageWithoutTextNeverTurned()
    {
        QFETCH(int, kind);
        QFETCH(int, fed);
        TPaginaImagen sheet;
        switch (kind) {
        case 0:
        case 1:
        case 2:
            sheet = test::photoPage(static_cast<unsigned>(11 + fed), kind == 0, kind == 2);
            break;
        case 3: sheet = sheetPage([](QPainter& p) { test::drawStamp(p); }); break;
        case 4: sheet = sheetPage(test::drawSignature); break;
        default: sheet = sheetPage(test::drawHandwrittenNumber); break;
        }
        TPaginasImagen pages;
        pages.add(fedTurned(sheet, fed));
        const QImage asFed = pages.get_item(0).image();
        applyImportRules(pages, ImportRules{.orientar = true});
        const TPaginaImagen& page = pages.get_item(0);
        QVERIFY(page.orientation != PageOrientation::Turned);
        QCOMPARE(page.image(), asFed);
    }
};

QTEST_MAIN(TestPageOrientation)
#include "test_page_orientation.moc"
