#include "common/error.h"
#include "reading/document_reading.h"
#include "reading/page_reader.h"
#include "reading/proposals.h"
#include "support/document_corpus.h"

#include <QDir>
#include <QtTest>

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
    const QString text =
        threadReader(QStringLiteral("spa+eng")).read(document.pages.get_item(0)).value();
    const ReadingProposals proposals = proposalsFrom(text);
    QCOMPARE(proposals.tipo, document.tipo);
    QCOMPARE(proposals.numero.value_or(QString()), document.numero);
    QCOMPARE(proposals.fecha, document.fecha);
    QCOMPARE(proposals.pais, document.pais);
}

void TestPageReading::pagesInOrder()
{
    const CorpusDocument document = corpusDocument({.typeIndex = 3, .variant = 1, .pages = 2});
    QList<int> told;
    const Stoppable<QString> text = readDocumentText(
        threadReader(QStringLiteral("spa+eng")), document.pages, [&told](int page, const QString&) {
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
    QVERIFY(!readDocumentText(threadReader(QStringLiteral("spa+eng")), document.pages,
                              [&told](int page, const QString&) {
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
        const Stoppable<QString> text =
            readDocumentText(threadReader(QStringLiteral("spa+eng")), pages);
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
    const Stoppable<QString> text = readDocumentText(threadReader(QStringLiteral("spa+eng")),
                                                     document.pages, {}, [] { return true; });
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

} // namespace tramidoc::test

QTEST_MAIN(tramidoc::test::TestPageReading)
#include "test_page_reading.moc"
