// The file-dialog filters of the windows in Qt's form.
#include "ui/shared/file_chooser.h"

#include <QTest>

using namespace tramidoc::ui;

class TestFileChooser : public QObject {
    Q_OBJECT

private slots:
    void windowsFiltersBecomeQtFilters_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QStringList>("qt");
        QTest::newRow("one type") << QStringLiteral("TIFF (*.tif)|*.tif")
                                  << QStringList{QStringLiteral("TIFF (*.tif)")};
        QTest::newRow("several types, comma-separated in the text")
            << QStringLiteral(
                   "Imagenes TIF (*.tif,*.tiff)|*.tif;*.tiff|Imagenes JPEG (*.jpg)|*.jpg|"
                   "Archivos Adobe PDF (*.pdf)|*.pdf")
            << QStringList{QStringLiteral("Imagenes TIF (*.tif *.tiff)"),
                           QStringLiteral("Imagenes JPEG (*.jpg)"),
                           QStringLiteral("Archivos Adobe PDF (*.pdf)")};
        QTest::newRow("text without patterns")
            << QStringLiteral("Todos|*.*") << QStringList{QStringLiteral("Todos (*.*)")};
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void windowsFiltersBecomeQtFilters()
    {
        QFETCH(QString, windows);
        QTEST(qtFilters(windows), "qt");
    }
};

QTEST_MAIN(TestFileChooser)
#include "test_file_chooser.moc"
