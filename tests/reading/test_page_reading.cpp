#include "capture/file_capture.h"
#include "common/error.h"
#include "reading/document_reading.h"
#include "reading/page_reader.h"
#include "reading/proposals.h"
#include "support/document_corpus.h"
#include "support/pdf_text_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace tramidoc;

namespace tramidoc::test {

// Tesseract on generated 1-bit 200 dpi pages: the text the finders get, the proposals of a
// clean, a turned and a specked page, and a page that cannot be read.
class TestPageReading : public QObject {
    Q_OBJECT

private slots:
    void proposalsOfPages_data();
    void proposalsOfPages();
    void pagesInOrder();
    void unreadablePageLeavesNoText();
    void stopWithinAPageIsNoFailure();
    void badLanguages();
    void readsOnItsOwnThread();
    void pagesAcrossWorkers_data();
    void pagesAcrossWorkers();
    void stopInTheMiddleAcrossWorkers();
    void failingPageAcrossWorkers();
    void digitalPdfReadFromItsTextLayer_data();
    void digitalPdfReadFromItsTextLayer();
    void undecodableLayerIsRecognised();
    void readingTakesTheSurerRaster_data();
    void readingTakesTheSurerRaster();
    void captureKeepsTheGrayForReading();
    void documentsShareTheirEngines();
};

void TestPageReading::proposalsOfPages_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("rotated");
    QTest::addColumn<bool>("noisy");
    QTest::newRow("Spanish invoice") << 0 << 0 << false << false;
    QTest::newRow("English bill of lading, turned") << 1 << 3 << true << false;
    QTest::newRow("Spanish certificate of origin, specked") << 2 << 4 << false << true;
}

void TestPageReading::proposalsOfPages()
{
    QFETCH(int, typeIndex);
    QFETCH(int, variant);
    QFETCH(bool, rotated);
    QFETCH(bool, noisy);
    const CorpusDocument document = corpusDocument({.typeIndex = typeIndex,
                                                    .variant = variant,
                                                    .seed = 42,
                                                    .rotated = rotated,
                                                    .noisy = noisy});
    QCOMPARE(document.pages.count(), 1);
    QCOMPARE(document.pages.get_item(0).image().format(), QImage::Format_Mono);
    const PageWords words =
        threadReader(QStringLiteral("spa+eng")).readWords(document.pages.get_item(0)).value();
    // Every word has its place on the page, lines and blocks counted in reading order.
    QVERIFY(!words.empty());
    QCOMPARE(words.size, document.pages.get_item(0).image().size());
    const QRect pageArea(QPoint(0, 0), words.size);
    int line = 0;
    for (const ReadWord& word : words.words) {
        QVERIFY2(pageArea.contains(word.box) && !word.box.isEmpty(), qPrintable(word.text));
        QVERIFY(word.line >= line && word.confidence >= 0 && word.confidence <= 100);
        line = word.line;
    }
    const ReadingProposals proposals = proposalsFrom(words);
    QCOMPARE(proposals.tipo, document.tipo);
    QCOMPARE(proposals.numero.value_or(QString()), document.numero);
    QCOMPARE(proposals.fecha, document.fecha);
    QCOMPARE(proposals.pais, document.pais);
}

void TestPageReading::pagesInOrder()
{
    const CorpusDocument document = corpusDocument({.typeIndex = 3, .variant = 1, .pages = 2});
    QList<int> told;
    const Stoppable<QString> text = readDocumentText(QStringLiteral("spa+eng"), document.pages,
                                                     [&told](int page, const PageWords&) {
                                                         told << page;
                                                         return true;
                                                     });
    QVERIFY(text);
    QCOMPARE(told, (QList<int>{0, 1}));
    const QStringList pages = text->split(QLatin1Char('\f'));
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages.at(0).contains(QStringLiteral("PACKING LIST")));
    QVERIFY(pages.at(1).contains(QStringLiteral("Page 2 of 2")));

    // Stopped after the first page: no text, the second page not read.
    told.clear();
    QVERIFY(!readDocumentText(QStringLiteral("spa+eng"), document.pages,
                              [&told](int page, const PageWords&) {
                                  told << page;
                                  return false;
                              }));
    QCOMPARE(told, QList<int>{0});
}

void TestPageReading::unreadablePageLeavesNoText()
{
    TPaginasImagen pages = corpusDocument({.typeIndex = 0}).pages;
    pages.add(); // a page without an image
    // A failure, told apart from a stop: it raises, naming the page.
    QString failure;
    try {
        const Stoppable<QString> text = readDocumentText(QStringLiteral("spa+eng"), pages);
        QVERIFY(!text);
    } catch (const Error& e) {
        failure = e.message();
    }
    QVERIFY2(failure.startsWith(QStringLiteral("página 2")), qPrintable(failure));
}

// Stopped while the engine recognises a page: no text, and nothing raised nor logged as a failure.
void TestPageReading::stopWithinAPageIsNoFailure()
{
    const CorpusDocument document = corpusDocument({.typeIndex = 3, .variant = 1, .pages = 2});
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const Stoppable<QString> text =
        readDocumentText(QStringLiteral("spa+eng"), document.pages, {}, [] { return true; });
    QVERIFY(!text);
}

void TestPageReading::badLanguages()
{
    QVERIFY_THROWS_EXCEPTION(Error, PageReader(QStringLiteral("xxx")));
    // Names are paths under Tesseract's data folder: none leaves it.
    QVERIFY_THROWS_EXCEPTION(Error, PageReader(QStringLiteral("../../tmp/spa")));
}

// However wide the machine, a page is read on the thread that asks, with no team of helpers:
// pages go across cores one engine each, and an idle-priority reader stays idle.
void TestPageReading::readsOnItsOwnThread()
{
    const CorpusDocument document = corpusDocument({.typeIndex = 0, .variant = 2});
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype before = threads();
    qsizetype during = 0;
    QString text;
    std::thread reader([&] {
        text = threadReader(QStringLiteral("spa+eng")).read(document.pages.get_item(0)).value();
        during = threads();
    });
    reader.join();
    QVERIFY(!text.isEmpty());
    QCOMPARE(during, before + 1);
}

void TestPageReading::pagesAcrossWorkers_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("one worker") << 1;
    QTest::newRow("two workers") << 2;
    QTest::newRow("more workers than pages") << 6;
}

// Read across workers, the pages come back in order, each with its own text, told in page order
// on the caller's thread; a pool read again gives the same.
void TestPageReading::pagesAcrossWorkers()
{
    QFETCH(int, workers);
    const CorpusDocument document = corpusDocument({.typeIndex = 3, .variant = 1, .pages = 4});
    PageReadingPool pool(QStringLiteral("spa+eng"), workers);
    const std::thread::id caller = std::this_thread::get_id();
    QList<int> told;
    bool elsewhere = false;
    QStringList toldTexts;
    const Stoppable<DocumentWords> words =
        pool.read(document.pages, [&](int page, const PageWords& read) {
            told << page;
            toldTexts << read.text();
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            return true;
        });
    QVERIFY(words);
    const std::optional<QString> text = documentText(*words);
    QCOMPARE(toldTexts.join(QLatin1Char('\f')), *text);
    QCOMPARE(told, (QList<int>{0, 1, 2, 3}));
    QVERIFY(!elsewhere);
    const QStringList pages = text->split(QLatin1Char('\f'));
    QCOMPARE(pages.size(), 4);
    QVERIFY(pages.at(0).contains(QStringLiteral("PACKING LIST")));
    for (int i = 1; i < 4; ++i) {
        QVERIFY2(pages.at(i).contains(QStringLiteral("Page %1 of 4").arg(i + 1)),
                 qPrintable(pages.at(i)));
    }
    QCOMPARE(documentText(pool.read(document.pages).value()), *text);
}

// Stopped after the second page while the others are being read: a stop, nothing told after
// it, and the pool reads the next document whole.
void TestPageReading::stopInTheMiddleAcrossWorkers()
{
    const CorpusDocument document = corpusDocument({.typeIndex = 3, .variant = 1, .pages = 4});
    PageReadingPool pool(QStringLiteral("spa+eng"), 4);
    std::atomic<bool> asked = false;
    QList<int> told;
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const Stoppable<DocumentWords> text = pool.read(
        document.pages,
        [&](int page, const PageWords&) {
            told << page;
            asked = asked || page == 1;
            return true;
        },
        [&asked] { return asked.load(); });
    QVERIFY(!text);
    QCOMPARE(told, (QList<int>{0, 1}));

    const Stoppable<DocumentWords> again = pool.read(document.pages);
    QVERIFY(again);
    QCOMPARE(again->size(), 4U);
}

// A page that cannot be read among pages read across workers raises naming it, after the pages
// before it were told and before any after it.
void TestPageReading::failingPageAcrossWorkers()
{
    const CorpusDocument document = corpusDocument({.typeIndex = 3, .variant = 1, .pages = 3});
    TPaginasImagen pages;
    pages.add(document.pages.get_item(0));
    pages.add(); // a page without an image
    pages.add(document.pages.get_item(1));
    pages.add(document.pages.get_item(2));
    QList<int> told;
    QString failure;
    try {
        const Stoppable<QString> text = readDocumentText(
            QStringLiteral("spa+eng"), pages,
            [&told](int page, const PageWords&) {
                told << page;
                return true;
            },
            {}, 4);
        QVERIFY(!text);
    } catch (const Error& e) {
        failure = e.message();
    }
    QVERIFY2(failure.startsWith(QStringLiteral("página 2")), qPrintable(failure));
    QCOMPARE(told, QList<int>{0});
}

namespace {

TPaginasImagen capturedPdf(const QByteArray& pdf)
{
    TPaginasImagen pages;
    if (!cargar_de_contenido(pages, pdf, QStringLiteral("digital.pdf"), true, ImportRules{2, 1},
                             nullptr)) {
        qFatal("the PDF gave no page");
    }
    return pages;
}

} // namespace

void TestPageReading::digitalPdfReadFromItsTextLayer_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("one worker") << 1;
    QTest::newRow("three workers") << 3;
}

// The stored text is the layer's, every word: even words no recognition could read (drawn
// almost white, or a few pixels high) are there, and nothing else is.
void TestPageReading::digitalPdfReadFromItsTextLayer()
{
    QFETCH(int, workers);
    QList<QList<PdfTextLine>> lines = digitalInvoiceLines();
    lines[1].append(
        {.text = QStringLiteral("Referencia interna ZQX-88412"), .color = QColor(250, 250, 250)});
    lines[2].append({.text = QStringLiteral("letra pequeñísima del pie 0001"), .pixelSize = 5});
    const TPaginasImagen pages = capturedPdf(textPdf(lines));
    QList<int> told;
    const QString text = readDocumentText(
                             QStringLiteral("spa+eng"), pages,
                             [&told](int page, const PageWords& words) {
                                 told << page;
                                 return std::ranges::all_of(words.words, [](const ReadWord& w) {
                                     return w.confidence == 100;
                                 });
                             },
                             {}, workers)
                             .value();
    QCOMPARE(told, (QList<int>{0, 1, 2}));
    const QStringList stored = text.split(QLatin1Char('\f'));
    QCOMPARE(stored.size(), lines.size());
    for (qsizetype p = 0; p < lines.size(); ++p) {
        QCOMPARE(stored.at(p).split(QLatin1Char('\n'), Qt::SkipEmptyParts), linesOf(lines.at(p)));
    }
}

// A layer of glyph codes that name no character is no text: the page is recognised instead.
void TestPageReading::undecodableLayerIsRecognised()
{
    const TPaginasImagen pages = capturedPdf(undecodablePdf());
    QVERIFY(pages.get_item(0).words() == nullptr);
    const QString text = readDocumentText(QStringLiteral("spa+eng"), pages).value();
    QVERIFY2(text.contains(QStringLiteral("FACTURA COMERCIAL 40417")), qPrintable(text));
}

namespace {

// A gray A4 page at 200 dpi: `lines` written in ink of `ink` on paper of `paper`.
QImage grayPage(const QStringList& lines, int ink = 0, int paper = 255)
{
    QImage page(1654, 2339, QImage::Format_Grayscale8);
    page.fill(paper);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(QColor(ink, ink, ink));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.drawText(QPoint(160, 300 + static_cast<int>(i) * 70), lines.at(i));
    }
    painter.end();
    return page;
}

const QStringList kGrayLines = {QStringLiteral("RECIBO DE CAJA 771204"),
                                QStringLiteral("Total a pagar 48,90")};
const QStringList kMonoLines = {QStringLiteral("ALBARAN DE ENTREGA 30551"),
                                QStringLiteral("Bultos recibidos 12")};

} // namespace

void TestPageReading::readingTakesTheSurerRaster_data()
{
    QTest::addColumn<bool>("grayHoldsText");
    QTest::newRow("the threshold lost the print: the gray copy") << true;
    QTest::newRow("the gray copy is murk: the 1-bit page") << false;
}

// A page that kept its gray copy is read on both, and the reading the engine is surer of is
// taken; the stored page stays the 1-bit one.
void TestPageReading::readingTakesTheSurerRaster()
{
    QFETCH(bool, grayHoldsText);
    const QImage mono =
        normalizeRaster(grayPage(grayHoldsText ? QStringList() : kMonoLines)
                            .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    TPaginaImagen page(mono, PageParams{.DpiX = 200, .DpiY = 200, .BitsPerSample = 1});
    QImage murk(mono.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < murk.height(); ++y) {
        uchar* row = murk.scanLine(y);
        for (int x = 0; x < murk.width(); ++x) {
            row[x] = static_cast<uchar>(((x / 3) ^ (y / 5)) % 2 == 0 ? 40 : 220);
        }
    }
    page.keepReadingRaster(grayHoldsText ? grayPage(kGrayLines, 120, 235) : murk);
    QVERIFY(page.hasReadingRaster());
    TPaginasImagen pages;
    pages.add(page);
    QCOMPARE(pages.get_item(0).format(), QImage::Format_Mono);
    const QString text = readDocumentText(QStringLiteral("spa+eng"), pages).value();
    for (const QString& line : grayHoldsText ? kGrayLines : kMonoLines) {
        QVERIFY2(text.contains(line), qPrintable(text));
    }
}

// Captured in gray under the black-and-white rule, a page is stored in 1 bit and keeps a gray
// copy for the reading, which follows its resampling and straightening and goes when the page
// is turned; a page captured in 1 bit, or with its own words, keeps none; and the copies' memory
// goes with the pages.
void TestPageReading::captureKeepsTheGrayForReading()
{
    const qint64 before = TPaginaImagen::readingRasterBytes();
    {
        QImage crooked(2480, 3508, QImage::Format_Grayscale8); // A4 at 300 dpi
        crooked.fill(250);
        {
            QPainter painter(&crooked);
            painter.translate(crooked.width() / 2.0, crooked.height() / 2.0);
            painter.rotate(1.5);
            painter.translate(-crooked.width() / 2.0, -crooked.height() / 2.0);
            painter.drawImage(
                0, 0,
                grayPage(kGrayLines + kMonoLines + kGrayLines + kMonoLines).scaled(crooked.size()));
        }
        crooked.setDotsPerMeterX(11811); // 300 dpi
        crooked.setDotsPerMeterY(11811);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(crooked.save(&buffer, "JPEG", 95));
        TPaginasImagen pages;
        const ImportRules rules{2, 1, CleanupRules{.enderezar = true, .limpiar = true}};
        QVERIFY(cargar_de_contenido(pages, jpeg, QStringLiteral("hoja.jpg"), true, rules, nullptr));
        TPaginaImagen& page = pages.get_item(0);
        QCOMPARE(page.format(), QImage::Format_Mono);
        QCOMPARE(page.Params.DpiX, 200);
        QVERIFY(page.hasReadingRaster());
        QVERIFY(TPaginaImagen::readingRasterBytes() > before);
        // Resampled and straightened with the page: the gray copy's print stands on its ink.
        const QImage gray = page.readingRaster();
        const QImage mono = page.image();
        QCOMPARE(gray.size(), mono.size());
        int inkOnInk = 0;
        int ink = 0;
        for (int y = 0; y < mono.height(); y += 2) {
            for (int x = 0; x < mono.width(); x += 2) {
                if (mono.pixelIndex(x, y) == 1) {
                    ++ink;
                    inkOnInk += qGray(gray.pixel(x, y)) < 128 ? 1 : 0;
                }
            }
        }
        QVERIFY2(ink > 0 && inkOnInk * 10 > ink * 8,
                 qPrintable(QStringLiteral("%1 of %2").arg(inkOnInk).arg(ink)));
        page.setImage(page.image().transformed(QTransform().rotate(90)));
        QVERIFY(!page.hasReadingRaster());

        TPaginasImagen digital = capturedPdf(textPdf(digitalInvoiceLines()));
        QVERIFY(!digital.get_item(0).hasReadingRaster());
        TPaginasImagen oneBit;
        QVERIFY(cargar_de_contenido(oneBit, corpusDocument({.typeIndex = 0}).pdf,
                                    QStringLiteral("corpus.pdf"), true, ImportRules{2, 1},
                                    nullptr));
        QVERIFY(!oneBit.get_item(0).hasReadingRaster());
    }
    QCOMPARE(TPaginaImagen::readingRasterBytes(), before);
}

// Documents read one after another are read by the same helpers: their engines' language data
// is loaded once, not once a document.
void TestPageReading::documentsShareTheirEngines()
{
    const CorpusDocument document = corpusDocument({.typeIndex = 3, .variant = 1, .pages = 4});
    QVERIFY(readDocumentText(QStringLiteral("spa+eng"), document.pages));
    const qint64 opened = PageReader::openedCount();
    QVERIFY(readDocumentText(QStringLiteral("spa+eng"), document.pages));
    QVERIFY(readDocumentText(QStringLiteral("spa+eng"), document.pages));
    QCOMPARE(PageReader::openedCount(), opened);
}

} // namespace tramidoc::test

QTEST_MAIN(tramidoc::test::TestPageReading)
#include "test_page_reading.moc"
