// The desktop program's reading of stored documents that have no text, on a real catalogue:
// rounds that store each document's text on a connection of their own, the off switch, and a
// stop when the window goes while a round runs.
#include "catalogue/configuration_settings.h"
#include "catalogue/document_texts.h"
#include "data/imp_query.h"
#include "images/document_record.h"
#include "support/document_corpus.h"
#include "support/window_fixture.h"
#include "ui/main/background_reading.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

// Tesseract on a page takes a few seconds under the sanitizers.
constexpr int kRoundWait = 180000;

} // namespace

class TestBackgroundReading : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_;

    // A document stored as an older version stored it: without text.
    qint64 storeWithoutText(const test::CorpusDocument& document)
    {
        TImagen& record = catalogue_.image();
        record.inicializo();
        record.es_alta = true;
        for (const TPaginaImagen& page : document.pages) {
            record.Paginas.add(page);
        }
        record.tipo = 1;
        record.numero = document.numero;
        record.fecha = document.fecha;
        record.pais = document.pais;
        record.salvar();
        return record.id;
    }

    [[nodiscard]] std::optional<QString> storedText(qint64 id) const
    {
        TImpQuery cons(catalogue_.catalogue());
        return leerTexto(cons, id);
    }

private slots:
    void initTestCase() { QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error())); }

    void init() { QVERIFY(catalogue_.open()); }

    void cleanup()
    {
        QCOMPARE(catalogue_.notes().unanswered(), 0);
        catalogue_.close();
    }

    void roundStoresTheTexts()
    {
        const test::CorpusDocument first = test::corpusDocument({.typeIndex = 0, .seed = 42});
        const test::CorpusDocument second =
            test::corpusDocument({.typeIndex = 3, .variant = 1, .seed = 5});
        const qint64 firstId = storeWithoutText(first);
        const qint64 secondId = storeWithoutText(second);
        QVERIFY(!storedText(firstId));

        BackgroundReading reading(catalogue_.session().catalogue(), nullptr);
        QSignalSpy ended(&reading, &BackgroundReading::roundEnded);
        QVERIFY(reading.startRound());
        // One round at a time.
        QVERIFY(!reading.startRound());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kRoundWait);
        QCOMPARE(ended.at(0), (QVariantList{2, 2}));
        QVERIFY(storedText(firstId).value_or(QString()).contains(first.numero));
        QVERIFY(storedText(secondId).value_or(QString()).contains(QStringLiteral("PACKING")));

        // Nothing left to read.
        QVERIFY(reading.startRound());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, kRoundWait);
        QCOMPARE(ended.at(1), (QVariantList{0, 0}));
    }

    void switchedOff()
    {
        setting_keys::kReadingOff.write(QStringLiteral("1"));
        BackgroundReading reading(catalogue_.session().catalogue(), nullptr);
        QVERIFY(!reading.startRound());
        QVERIFY(!reading.running());
        setting_keys::kReadingOff.write(QStringLiteral("0"));
    }

    // The window going away mid-round waits for the round to stop, then the catalogue serves
    // as before; the document stays without text, to be read another time.
    void goingAwayStopsTheRound()
    {
        const qint64 id = storeWithoutText(
            test::corpusDocument({.typeIndex = 1, .variant = 2, .seed = 9, .pages = 3}));
        auto reading =
            std::make_unique<BackgroundReading>(catalogue_.session().catalogue(), nullptr);
        QVERIFY(reading->startRound());
        reading.reset();
        QVERIFY(!storedText(id));
        QVERIFY(!catalogue_.scalar(QStringLiteral("select count(*) from SCAN0002")).isEmpty());
    }
};

QTEST_MAIN(TestBackgroundReading)
#include "test_background_reading.moc"
