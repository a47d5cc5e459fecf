// The desktop program's reading of stored documents that have no text, on a real catalogue:
// rounds that store each document's text on a connection of their own, the off switch, and a
// stop when the window goes while a round runs, and a round while "Configuracion" saves (its
// own suite under the thread sanitizer, test_background_reading_tsan, shows any race of the two).
#include "catalogue/configuration_settings.h"
#include "catalogue/document_texts.h"
#include "data/imp_query.h"
#include "document/document_record.h"
#include "support/document_corpus.h"
#include "support/window_fixture.h"
#include "ui/configuration/config_dialog.h"
#include "ui/configuration/configuration_command.h"
#include "ui/main/background_reading.h"
#include "window_controls.h"

#include <QPushButton>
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

    // "Configuracion" opened through its command and closed with "Aceptar", nothing changed:
    // the dialog loads the record again and its OK writes every field of it.
    void saveConfiguration(ConfigurationCommand& command)
    {
        command.setDialogRunner([](QDialog& dialog) {
            Tconfig& form = test::openConfiguration(dialog);
            QTest::mouseClick(test::control<QPushButton>(form, QStringLiteral("BitBtn1")),
                              Qt::LeftButton);
            return dialog.result();
        });
        QVERIFY(command.configuracion());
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

    // The round reads what the configuration was when it began while the dialog stores it anew
    // on the window's thread, as many times as the person likes.
    void configurationSavedDuringTheRound()
    {
        QList<qint64> ids;
        QStringList numbers;
        for (const quint32 seed : {11U, 12U, 13U}) {
            const test::CorpusDocument document =
                test::corpusDocument({.typeIndex = 0, .seed = seed});
            ids.append(storeWithoutText(document));
            numbers.append(document.numero);
        }
        QWidget window;
        const ProgramSession& session = catalogue_.session();
        ConfigurationCommand command(session.catalogue(), session.document(), session.references(),
                                     &window);
        BackgroundReading reading(session.catalogue(), nullptr);
        QSignalSpy ended(&reading, &BackgroundReading::roundEnded);
        QVERIFY(reading.startRound());
        saveConfiguration(command);
        // Again while a document is read, once the first has its text.
        QTRY_VERIFY_WITH_TIMEOUT(storedText(ids.front()) || !ended.isEmpty(), kRoundWait);
        saveConfiguration(command);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kRoundWait);
        QCOMPARE(ended.at(0), (QVariantList{3, 3}));
        for (int i = 0; i < ids.size(); ++i) {
            QVERIFY(storedText(ids.at(i)).value_or(QString()).contains(numbers.at(i)));
        }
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
