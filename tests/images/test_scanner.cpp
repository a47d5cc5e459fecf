/*
 * Runs escanear and cargo_combo_escaners against SANE's test backend, so no hardware is needed.
 * useSaneTestScanner comes first in each test, with extra configuration lines where the case needs
 * an odd device. A RecordingNotifier made before the scan collects the errors told to the person,
 * and the scanned pages come back through paginas.
 */
#include "images/scanner.h"
#include "support/recording_notifier.h"
#include "support/sane_test_scanner.h"

#include <QTest>

using namespace tramidoc;

class TestScanner : public QObject {
    Q_OBJECT

private slots:
    void listsTheScanners()
    {
        test::useSaneTestScanner();
        QCOMPARE(cargo_combo_escaners(),
                 (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
    }

    void scansEveryPageOfTheFeederInBlackAndWhiteA4()
    {
        test::useSaneTestScanner();
        test::RecordingNotifier notifier;
        TPaginasImagen paginas;
        QVERIFY(escanear(QStringLiteral("test:0"), paginas));
        QVERIFY(notifier.errors().isEmpty());
        // The test backend's feeder holds ten sheets.
        QCOMPARE(paginas.count(), 10);
        for (const TPaginaImagen& p : paginas) {
            QCOMPARE(bits_por_pixel(p), 1);
            QCOMPARE(p.Params.DpiX, 200);
            QCOMPARE(p.Params.DpiY, 200);
            // 210 x 297 mm at 200 dpi, give or take the backend's rounding.
            QVERIFY2(qAbs(p.Img.width() - 1654) <= 2, qPrintable(QString::number(p.Img.width())));
            QVERIFY2(qAbs(p.Img.height() - 2339) <= 2, qPrintable(QString::number(p.Img.height())));
            // The grid of 10 mm squares starts with a white one (1 is ink).
            QCOMPARE(p.Img.pixelIndex(20, 20), 0);
            // At 200 dpi pixel 20 lies 2.54 mm in, within the first 10 mm square, and pixel 100
            // lies 12.7 mm in, within the second. Inverted ink would swap the two values.
            QCOMPARE(p.Img.pixelIndex(100, 20), 1);
        }
    }

    void aRefusedOptionKeepsTheScannerValue()
    {
        // Only 200 mm of travel: the area stops where the scanner does.
        test::useSaneTestScanner("geometry_max 200.0\n");
        test::RecordingNotifier notifier;
        TPaginasImagen paginas;
        QVERIFY(escanear(QStringLiteral("test:0"), paginas));
        QVERIFY(paginas.count() > 0);
        // 200 mm at 200 dpi is 200 / 25.4 * 200 = 1574.8 pixels. Both sides of the A4 area exceed
        // the travel, so both shrink to it and the page comes out square.
        QVERIFY(qAbs(paginas.get_item(0).Img.width() - 1575) <= 2);
        QVERIFY(qAbs(paginas.get_item(0).Img.height() - 1575) <= 2);
    }

    void aPageOfUnknownLengthEndsWithItsData()
    {
        // A hand scanner does not know the page length before the end.
        test::useSaneTestScanner("hand-scanner true\n");
        test::RecordingNotifier notifier;
        TPaginasImagen paginas;
        QVERIFY(escanear(QStringLiteral("test:0"), paginas));
        QVERIFY(paginas.count() > 0);
        // 110 / 25.4 * 200 = 866.1
        QCOMPARE(paginas.get_item(0).Img.width(), 866); // its fixed 11 cm
        QVERIFY(paginas.get_item(0).Img.height() > 0);
        QCOMPARE(bits_por_pixel(paginas.get_item(0)), 1);
    }

    void failuresAnswerFalseAndSayWhy_data()
    {
        QTest::addColumn<QString>("scanner");
        QTest::addColumn<QByteArray>("config");
        // Only the start of the message: the test uses startsWith, since the "jammed" text goes on
        // with a reason after the colon.
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown scanner") << "nada:0" << QByteArray() << "No se pudo escanear";
        QTest::newRow("cancelled")
            << "test:0" << QByteArray("read-status-code \"SANE_STATUS_CANCELLED\"\n")
            << "Escaneo cancelado";
        QTest::newRow("jammed") << "test:0"
                                << QByteArray("read-status-code \"SANE_STATUS_JAMMED\"\n")
                                << "No se pudo escanear con \"test:0\": ";
    }

    void failuresAnswerFalseAndSayWhy()
    {
        QFETCH(QString, scanner);
        QFETCH(QByteArray, config);
        QFETCH(QString, message);
        test::useSaneTestScanner(config);
        test::RecordingNotifier notifier;
        TPaginasImagen paginas;
        QVERIFY(!escanear(scanner, paginas));
        QCOMPARE(paginas.count(), 0);
        // Exactly one message per failure; a cancelled scan is told through the same channel as a
        // fault.
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY2(notifier.errors().first().startsWith(message),
                 qPrintable(notifier.errors().first()));
    }
};

QTEST_MAIN(TestScanner)
#include "test_scanner.moc"
