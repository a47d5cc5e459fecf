/*
 * Follows the words of a PDF's text layer from capture to the finished page. Fixture PDFs go
 * through captured(), which loads them with the given import rules, and the tests then read
 * page.words(), which is null when a page has none. They check that the words match the text put
 * into the PDF and that their boxes lie on real ink, that scanned or undecodable pages give no
 * words, and which texts count as a usable layer. The last test takes copies of one captured page
 * through the page tools to see when the words stay, move or go.
 */
#include "capture/file_capture.h"
#include "cleanup/capture_cleanup.h"
#include "raster/page_turns.h"
#include "raster/pdf_text_layer.h"
#include "raster/transforms.h"
#include "support/pdf_text_fixtures.h"

#include <QTest>

using namespace tramidoc;

namespace tramidoc::test {

// A digital PDF's pages bring their text layer's words, placed on the captured page; pages with
// no usable layer bring none; the page tools keep the words only where they still stand.
class TestPdfTextLayer : public QObject {
    Q_OBJECT

private slots:
    void digitalPagesBringTheirWords_data();
    void digitalPagesBringTheirWords();
    void pagesWithoutUsableText_data();
    void pagesWithoutUsableText();
    void usableLayer_data();
    void usableLayer();
    void pageToolsKeepOrDropWords();
};

namespace {

TPaginasImagen captured(const QByteArray& pdf, const ImportRules& rules)
{
    TPaginasImagen pages;
    if (!cargar_de_contenido(pages, pdf, QStringLiteral("documento.pdf"), true, rules, nullptr)) {
        // Aborts the whole run, because QVERIFY returns without a value and so can't be used in a
        // function that returns pages.
        qFatal("the PDF gave no page");
    }
    return pages;
}

QStringList nonEmptyLines(const QString& text)
{
    // Blank lines are dropped so that only the lines holding words are compared, however the
    // blocks are spaced.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Black pixels of a 1-bit page inside `box`.
int inkIn(const QImage& mono, const QRect& box)
{
    int ink = 0;
    // Clipping keeps pixelIndex() inside the image. A box wholly outside gives an empty rectangle,
    // both loops are skipped and the count is 0.
    const QRect inside = box & mono.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ink += mono.pixelIndex(x, y);
        }
    }
    return ink;
}

} // namespace

void TestPdfTextLayer::digitalPagesBringTheirWords_data()
{
    QTest::addColumn<int>("color");
    QTest::newRow("black and white, rendered straight to 1 bit") << 2;
    QTest::newRow("kept in gray, then thresholded") << 0;
}

void TestPdfTextLayer::digitalPagesBringTheirWords()
{
    QFETCH(int, color);
    const QList<QList<PdfTextLine>> lines = digitalInvoiceLines();
    TPaginasImagen pages = captured(textPdf(lines), ImportRules{color, 1});
    QCOMPARE(pages.count(), lines.size());
    for (int p = 0; p < pages.count(); ++p) {
        TPaginaImagen& page = pages.get_item(p);
        if (color != 2) {
            // The ink count below needs a 1-bit page. The page is a reference into the list, so
            // the words read next are those that came through the threshold.
            transformar_a_bw(page);
        }
        const PageWords* words = page.words();
        QVERIFY2(words != nullptr, qPrintable(QString::number(p)));
        // The boxes are in pixels of this size, so a page resized without its words would fail
        // here.
        QCOMPARE(words->size, page.size());
        QCOMPARE(words->dpi, 200);
        // Every word exactly, in its lines; the second block of a page is a block of its own.
        QCOMPARE(nonEmptyLines(words->text()), linesOf(lines.at(p)));
        const QImage mono = page.image();
        for (const ReadWord& word : words->words) {
            QVERIFY2(mono.rect().contains(word.box) && !word.box.isEmpty(), qPrintable(word.text));
            // The box stands on the word's own ink.
            QVERIFY2(inkIn(mono, word.box) > word.box.width() / 2, qPrintable(word.text));
            QCOMPARE(word.confidence, 100.0F);
        }
        if (p == 0) {
            // The first page has two blocks, and their numbers must follow each other in reading
            // order.
            QCOMPARE(words->words.front().block + 1, words->words.back().block);
        }
    }
}

void TestPdfTextLayer::pagesWithoutUsableText_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::newRow("scanned page: a picture, no text layer") << scannedPdf();
    QTest::newRow("glyph codes without a Unicode mapping") << undecodablePdf();
}

void TestPdfTextLayer::pagesWithoutUsableText()
{
    QFETCH(QByteArray, pdf);
    const TPaginasImagen pages = captured(pdf, ImportRules{2, 1});
    // The page itself must still be captured; only its words are missing.
    QCOMPARE(pages.count(), 1);
    QVERIFY(pages.get_item(0).words() == nullptr);
}

void TestPdfTextLayer::usableLayer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    QTest::newRow("words") << QStringLiteral("Factura Nº 12\nTotal: 1.234,56 €") << true;
    QTest::newRow("numbers and signs") << QStringLiteral("12/03/2024 - 45,00 $") << true;
    QTest::newRow("Greek and Cyrillic") << QStringLiteral("Τιμολόγιο Счёт-фактура") << true;
    QTest::newRow("empty") << QString() << false;
    // The seven good letters of the last word don't save a text with four such codes, while a
    // single odd code in a long sentence, further down, is accepted: the share of bad codes
    // decides, not their mere presence.
    QTest::newRow("private-use codes")
        << QString::fromUtf8("\xee\x80\xa1\xee\x80\xa2\xee\x80\xa3 \xee\x80\xa4 Factura") << false;
    QTest::newRow("replacement characters")
        << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd 12") << false;
    QTest::newRow("control codes") << QString::fromUtf8("\x01\x02\x03\x04\x05 F") << false;
    QTest::newRow("a few odd codes among many letters")
        << QStringLiteral("Factura comercial de exportación número ") + QChar(0xE001) << true;
    // Signs alone are refused, though the same kind of signs among digits pass in an earlier row.
    QTest::newRow("signs only") << QStringLiteral("---- **** ... |") << false;
}

void TestPdfTextLayer::usableLayer()
{
    QFETCH(QString, text);
    QFETCH(bool, usable);
    QCOMPARE(isUsableTextLayer(wordsFromText(text)), usable);
}

void TestPdfTextLayer::pageToolsKeepOrDropWords()
{
    const TPaginasImagen pages = captured(textPdf(digitalInvoiceLines()), ImportRules{0, 0});
    const TPaginaImagen& gray = pages.get_item(0);
    QCOMPARE(gray.format(), QImage::Format_Grayscale8);
    QVERIFY(gray.words() != nullptr);
    // A copy taken before any tool runs, to compare the later pages with.
    const PageWords words = *gray.words();

    // The threshold and the clean-up draw the page again where it was.
    TPaginaImagen page = gray;
    transformar_a_bw(page);
    cleanUpPage(page, CleanupRules{.enderezar = true, .quitar_blancas = true, .limpiar = true});
    QVERIFY(page.words() != nullptr);
    QCOMPARE(page.words()->text(), words.text());
    // The first box must match to the pixel, even with all three clean-up steps switched on.
    QCOMPARE(page.words()->words.front().box, words.words.front().box);

    // Brought from a stated 400 dpi to 200 dpi, every box halves with the page.
    TPaginaImagen resampled = gray;
    // Only the stated resolution changes here; the pixels are still those that were captured.
    resampled.Params.DpiX = 400;
    resampled.Params.DpiY = 400;
    transformar_a_200_dpi(resampled);
    // An odd width can't halve exactly: 1653 gives 826 or 827, which is 1 off when doubled.
    QVERIFY2(std::abs(resampled.width() * 2 - gray.width()) <= 2,
             qPrintable(QString::number(resampled.width())));
    QVERIFY(resampled.words() != nullptr);
    QCOMPARE(resampled.words()->size, resampled.size());
    const QRect before = words.words.front().box;
    const QRect after = resampled.words()->words.front().box;
    // bottom() is the last row inside the box, which costs one more pixel: rows 100 to 139 halve
    // to 50 to 69, and 69 doubled is 138. Hence 3 here and 2 for the left edge.
    QVERIFY2(std::abs(2 * after.left() - before.left()) <= 2 &&
                 std::abs(2 * after.bottom() - before.bottom()) <= 3,
             qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                            .arg(before.left())
                            .arg(before.bottom())
                            .arg(after.left())
                            .arg(after.bottom())));

    // A turned page's words are no longer where they were: they go with the old pixels.
    TPaginaImagen turned = gray;
    // quarterTurn() sees only the image, so it is setImage() that takes the words off the page.
    turned.setImage(quarterTurn(turned.image(), true));
    QVERIFY(turned.words() == nullptr);
}

} // namespace tramidoc::test

QTEST_MAIN(tramidoc::test::TestPdfTextLayer)
#include "test_pdf_text_layer.moc"
