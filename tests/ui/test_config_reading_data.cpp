// The configuration dialog's reading panel tells which of the languages typed have no data where
// Tesseract looks for it.
#include "support/isolated_environment.h"
#include "ui/configuration/config_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tramidoc;

class TestConfigReadingData : public QObject {
    Q_OBJECT

private slots:
    void readingPanelNamesMissingLanguages()
    {
        test::IsolatedEnvironment env;
        const QString folder = env.path(QStringLiteral("tessdata"));
        QVERIFY(QDir().mkpath(folder));
        env.writeFile(QStringLiteral("tessdata/eng.traineddata"), "x");
        env.setVariable("TESSDATA_PREFIX", QFile::encodeName(folder));

        ui::Tconfig dialog({});
        ui::ConfigForm values;
        values.idiomas_lectura = QStringLiteral("spa+eng");
        dialog.setValues(values);
        dialog.show();
        auto* shown = dialog.findChild<QLabel*>(QStringLiteral("datos_lectura"));
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->text(),
                 QStringLiteral("Faltan los datos de lectura del idioma spa en %1/: los documentos "
                                "no se leerán hasta instalar el paquete tesseract-ocr-spa.")
                     .arg(folder));

        // What the person types is checked at once; the empty field is the default languages.
        auto* languages = dialog.findChild<QLineEdit*>(QStringLiteral("idiomas_lectura"));
        QVERIFY(languages);
        languages->setText(QStringLiteral("eng"));
        QVERIFY(!shown->isVisible());
        languages->clear();
        QVERIFY(shown->isVisible());
        QVERIFY(shown->text().contains(QStringLiteral("tesseract-ocr-spa")));
    }
};

QTEST_MAIN(TestConfigReadingData)
#include "test_config_reading_data.moc"
