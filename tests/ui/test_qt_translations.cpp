// Qt's own texts in Spanish, as the program loads them at start-up: the notifier's boxes, the
// input box and the key names of the editor's menu, on any system language.
#include "support/mono_page.h"
#include "support/window_fixture.h"
#include "ui/editor/editor_commands.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"
#include "ui/shared/message_box_notifier.h"
#include "ui/shared/qt_translations.h"
#include "window_controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

using namespace tramidoc;
using namespace tramidoc::ui;
using test::buttonTexts;
using test::whileModal;

// Installs Qt's translators for a chosen system locale and then reads captions and key names off
// live windows, so what is checked is what a user would see. The cases call installQtTranslations
// first, open a box or the editor, and look at it while it is up: whileModal takes one callable
// that blocks in a modal box and another that inspects that box. Translators belong to the whole
// application, so cleanup() deletes them after every case and data row. The two declarations here
// let the notifier's enums travel as columns of a data table.
Q_DECLARE_METATYPE(tramidoc::Notifier::Buttons)
Q_DECLARE_METATYPE(tramidoc::Notifier::Button)

namespace {

// Removes the translators an earlier case installed.
void removeTranslators()
{
    // Deleting a QTranslator also takes it out of the application, so no separate removal call is
    // needed. The search stops at direct children of qApp, which leaves alone translators owned by
    // objects further down.
    qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
}

} // namespace

// The fixture is started once for the class, but a catalogue is opened only by the editor's case;
// the others need nothing more than the notifier.
class TestQtTranslations : public QObject {
    Q_OBJECT

    test::WindowFixture fixture_;

private slots:
    void initTestCase() { QVERIFY2(fixture_.start(), qPrintable(fixture_.error())); }

    void cleanup() { removeTranslators(); }

    // Whatever the system speaks, Qt's texts are Spanish: the program's are.
    void textsLocale_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QLocale>("shown");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QLocale(QLocale::Spanish);
        // The C locale names no country worth keeping, so it falls to plain Spanish. Brazil's
        // country goes the same way in the next row, because the language is not Spanish.
        QTest::newRow("C") << QLocale::c() << QLocale(QLocale::Spanish);
        QTest::newRow("Portuguese of Brazil")
            << QLocale(QLocale::Portuguese, QLocale::Brazil) << QLocale(QLocale::Spanish);
        // A system already in Spanish keeps its country: es_UY comes back as es_UY, not as plain
        // Spanish.
        QTest::newRow("Spanish of Uruguay") << QLocale(QLocale::Spanish, QLocale::Uruguay)
                                            << QLocale(QLocale::Spanish, QLocale::Uruguay);
    }

    void textsLocale()
    {
        QFETCH(QLocale, system);
        QFETCH(QLocale, shown);
        QCOMPARE(qtTextsLocale(system), shown);
        QVERIFY(installQtTranslations(system));
        // A default-constructed QLocale is the program's default locale, so this looks at what the
        // installation left for the whole program. Just the language is compared, since the
        // country differs between the rows.
        QCOMPARE(QLocale().language(), QLocale::Spanish);
        // The one box every command's failure shows.
        MessageBoxNotifier boxes;
        whileModal([&] { boxes.error(QStringLiteral("No se pudo")); },
                   [](QWidget& box) {
                       QCOMPARE(buttonTexts(box), QStringList{QStringLiteral("Aceptar")});
                   });
    }

    // The notifier's boxes show Spanish buttons, and the one pressed is the answer.
    void questionBoxes_data()
    {
        QTest::addColumn<Notifier::Buttons>("buttons");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<Notifier::Button>("answer");
        using B = Notifier::Buttons;
        using A = Notifier::Button;
        // Gives the expected captions in sorted order, because the order of a box's buttons
        // depends on the platform's style: "Sí No Cancelar" becomes Cancelar, No, Sí. The words
        // are split at blanks, so a caption of two words would not fit in this table.
        const auto texts = [](const char* spaced) {
            QStringList list = QString::fromUtf8(spaced).split(QLatin1Char(' '));
            list.sort();
            return list;
        };
        QTest::newRow("Ok") << B::Ok << texts("Aceptar") << "Aceptar" << A::Ok;
        // The same two buttons appear in two rows with different presses, which shows that the
        // answer follows the button and is not fixed by the set.
        QTest::newRow("OkNo, ok") << B::OkNo << texts("Aceptar No") << "Aceptar" << A::Ok;
        QTest::newRow("OkNo, no") << B::OkNo << texts("Aceptar No") << "No" << A::No;
        QTest::newRow("OkCancel") << B::OkCancel << texts("Aceptar Cancelar") << "Cancelar"
                                  << A::Cancel;
        QTest::newRow("YesNo, yes") << B::YesNo << texts("Sí No") << "Sí" << A::Yes;
        QTest::newRow("YesNo, no") << B::YesNo << texts("Sí No") << "No" << A::No;
        QTest::newRow("YesNoCancel")
            << B::YesNoCancel << texts("Sí No Cancelar") << "Cancelar" << A::Cancel;
        QTest::newRow("RetryCancel")
            << B::RetryCancel << texts("Reintentar Cancelar") << "Reintentar" << A::Retry;
        QTest::newRow("AbortRetryIgnore")
            << B::AbortRetryIgnore << texts("Interrumpir Reintentar Ignorar") << "Ignorar"
            << A::Ignore;
    }

    void questionBoxes()
    {
        QFETCH(Notifier::Buttons, buttons);
        QFETCH(QStringList, shown);
        QFETCH(QString, pressed);
        QFETCH(Notifier::Button, answer);
        QVERIFY(installQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        MessageBoxNotifier boxes;
        Notifier::Button given = Notifier::Button::Cancel;
        whileModal([&] { given = boxes.question(QStringLiteral("¿Seguro?"), buttons); },
                   [&](QWidget& box) {
                       QCOMPARE(buttonTexts(box), shown);
                       // Buttons are found by caption, not by role, so the link between the
                       // Spanish text and the returned answer is what gets tested. The ampersand
                       // marking the mnemonic is dropped first: "&No" matches "No".
                       for (QAbstractButton* button : box.findChildren<QAbstractButton*>()) {
                           if (QString(button->text()).remove(QLatin1Char('&')) == pressed) {
                               // The click ends the box, so the loop returns at once and does not
                               // go on through its buttons.
                               button->click();
                               return;
                           }
                       }
                       QFAIL(qPrintable(pressed));
                   });
        QCOMPARE(given, answer);
    }

    // The password box of a certificate or of the FTP server.
    void inputBox()
    {
        QVERIFY(installQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        MessageBoxNotifier boxes;
        whileModal(
            [&] {
                static_cast<void>(boxes.inputText(QStringLiteral("Certificado"),
                                                  QStringLiteral("Contraseña:"), {}, true));
            },
            [](QWidget& box) {
                // Makes sure the captions read next come from Qt's own input dialog and not from
                // some other box.
                QVERIFY(qobject_cast<QInputDialog*>(&box));
                QCOMPARE(buttonTexts(box),
                         (QStringList{QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}));
            });
    }

    // The editor's page menu names the Delete key in Spanish, as menus show it.
    void editorMenuNamesTheDeleteKey()
    {
        QVERIFY(installQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
        QVERIFY(fixture_.open());
        const qint64 id = fixture_.addImage(QStringLiteral("F-1"),
                                            {test::monoPage({400, 500}, {40, 40, 100, 20})});
        auto principal = abrirPrincipal(fixture_.session(), false);
        QString shown;
        // Stands in for the editor's modal run: it looks at the finished dialog and returns as if
        // the person had cancelled. If the action is not found, the text stays empty and the last
        // comparison fails.
        principal->editorCommands().setDialogRunner([&shown](QDialog& editor) {
            if (auto* action = editor.findChild<QAction*>(QStringLiteral("EliminarMarcadas"))) {
                // NativeText gives the key's name through the translators; PortableText would give
                // "Del" in any language.
                shown = action->shortcut().toString(QKeySequence::NativeText);
            }
            return static_cast<int>(QDialog::Rejected);
        });
        principal->editorCommands().modificar(id);
        // The main window was built on the fixture's session, so it goes before the catalogue is
        // closed.
        principal.reset();
        fixture_.close();
        QCOMPARE(shown, QStringLiteral("Suprimir"));
    }
};

QTEST_MAIN(TestQtTranslations)
#include "test_qt_translations.moc"
