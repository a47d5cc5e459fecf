// The file-dialog filters of the windows in Qt's form, and Qt's own dialogs as the windows open
// them: in Spanish, in the person's documents folder, every supported file shown first.
#include "support/isolated_environment.h"
#include "ui/shared/file_chooser.h"
#include "ui/shared/qt_translations.h"
#include "window_controls.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;
using test::whileModal;

namespace {

// The filter of the editor's "Agregar" / "Desde Archivo".
const QString kOpenFilter = QStringLiteral(
    "Imagenes TIF (*.tif,*.tiff)|*.tif;*.tiff|Imagenes JPEG (*.jpg)|*.jpg|Imagenes BMP "
    "(*.bmp)|*.bmp|Imagenes GIF (*.gif)|*.gif|Archivos Adobe PDF (*.pdf)|*.pdf");
// opensInTheDocumentsFolder and openFilterIndex compare this text literally. Its patterns follow
// the order of kOpenFilter, so a type added there needs its pattern here at the same place.
const QString kAllSupported =
    QStringLiteral("Todos los archivos admitidos (*.tif *.tiff *.jpg *.bmp *.gif *.pdf)");

// What a dialog showed when it came up.
struct Shown {
    QString folder;
    QStringList filters;
    QString filter;
    QStringList labels;
    QStringList buttons;
    QStringList tools;  // the tool buttons' tips
    QString folderType; // the type column of a folder
};

// Copies what is on screen into plain values, so that the caller can compare them after the dialog
// is gone. A widget that is not a QFileDialog gives an empty Shown, which then fails the caller's
// comparisons.
Shown read(QWidget& widget)
{
    auto* dialog = qobject_cast<QFileDialog*>(&widget);
    if (dialog == nullptr) {
        return {};
    }
    auto* box = dialog->findChild<QDialogButtonBox*>();
    Shown shown;
    shown.folder = dialog->directory().absolutePath();
    shown.filters = dialog->nameFilters();
    shown.filter = dialog->selectedNameFilter();
    if (box != nullptr) {
        shown.buttons = test::buttonTexts(*box);
    }
    // Hidden tool buttons are left out, so the list holds what a person can see.
    for (const QToolButton* tool : dialog->findChildren<QToolButton*>()) {
        if (tool->isVisible()) {
            shown.tools << tool->toolTip();
        }
    }
    // Sorting frees the comparison from the order in which Qt made the buttons. The expected list
    // has to be in this order too: "Vista de lista" precedes "Vista detallada" because a blank
    // sorts before a letter.
    shown.tools.sort();
    if (const QAbstractFileIconProvider* icons = dialog->iconProvider()) {
        shown.folderType = icons->type(QFileInfo(shown.folder));
    }
    // These are the object names Qt gives the labels of its own dialog. They are read in this
    // fixed order, which is the order of the expected label lists.
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        if (label != nullptr && label->isVisible()) {
            // An ampersand in a label's text marks its keyboard shortcut and is not drawn, so it
            // is removed before comparing.
            shown.labels << QString(label->text()).remove(QLatin1Char('&'));
        }
    }

    return shown;
}

} // namespace

// Each case opens a real dialog through whileModal: the first callable makes the blocking call,
// the second gets the dialog's widget while it is up. Results travel between the two in captured
// locals and are compared after the dialog has closed.
class TestFileChooser : public QObject {
    Q_OBJECT

    std::unique_ptr<test::IsolatedEnvironment> home_;

    // A home of the case's own, which the documents folder is looked up in.
    void newHome()
    {
        home_.reset(); // puts back what the former one changed, before the new one changes it
        home_ = std::make_unique<test::IsolatedEnvironment>();
        // Folders a case creates below the root are then what a lookup through HOME finds.
        // encodeName gives the path in the bytes the file system uses.
        home_->setVariable("HOME", QFile::encodeName(home_->root()));
    }

private slots:
    // The locale passed is C while the texts compared below are Spanish, so the Spanish must not
    // depend on the locale given.
    void initTestCase() { QVERIFY(installQtTranslations(QLocale::c())); }

    // Qt Test runs init and cleanup around every data row, so a folder or settings file made by
    // one row is not there for the next.
    void init() { newHome(); }
    void cleanup() { home_.reset(); }

    void windowsFiltersBecomeQtFilters_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QStringList>("qt");
        QTest::newRow("one type") << QStringLiteral("TIFF (*.tif)|*.tif")
                                  << QStringList{QStringLiteral("TIFF (*.tif)")};
        // Commas in the text and semicolons in the patterns both end up as the blanks Qt separates
        // patterns by: "(*.tif,*.tiff)|*.tif;*.tiff" becomes "(*.tif *.tiff)", with the list
        // appearing once.
        QTest::newRow("several types, comma-separated in the text")
            << QStringLiteral(
                   "Imagenes TIF (*.tif,*.tiff)|*.tif;*.tiff|Imagenes JPEG (*.jpg)|*.jpg|"
                   "Archivos Adobe PDF (*.pdf)|*.pdf")
            << QStringList{QStringLiteral("Imagenes TIF (*.tif *.tiff)"),
                           QStringLiteral("Imagenes JPEG (*.jpg)"),
                           QStringLiteral("Archivos Adobe PDF (*.pdf)")};
        // A text with no parentheses of its own gets them from the pattern, because Qt reads the
        // patterns from there.
        QTest::newRow("text without patterns")
            << QStringLiteral("Todos|*.*") << QStringList{QStringLiteral("Todos (*.*)")};
        // An empty filter gives an empty list, not a list with one empty entry.
        QTest::newRow("empty") << QString() << QStringList{};
    }

    void windowsFiltersBecomeQtFilters()
    {
        QFETCH(QString, windows);
        QTEST(qtFilters(windows), "qt");
    }

    // Never the working folder, where the program keeps its own files.
    void opensInTheDocumentsFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("documents"); // below the home; empty: none there
        QTest::addColumn<QString>("userDirs");  // the desktop's user-dirs.dirs, if any
        QTest::addColumn<QString>("opened");    // below the home
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("buttons");
        const QStringList openLabels{QStringLiteral("Ver en:"),
                                     QStringLiteral("Nombre de fichero:"),
                                     QStringLiteral("Ficheros de tipo:")};
        const QStringList openButtons{QStringLiteral("Abrir"), QStringLiteral("Cancelar")};
        QTest::newRow("open") << "open"
                              << "Documents" << QString() << "Documents" << openLabels
                              << openButtons;
        // Only "Documentos" is created in this row, so the dialog can open there only if the
        // desktop's file is followed.
        QTest::newRow("open, a Spanish desktop's folder")
            << "open"
            << "Documentos"
            << "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"
            << "Documentos" << openLabels << openButtons;
        // With no documents folder the dialog falls back to the home itself.
        QTest::newRow("open, no documents folder")
            << "open" << QString() << QString() << QString() << openLabels << openButtons;
        QTest::newRow("save") << "save"
                              << "Documents" << QString() << "Documents" << openLabels
                              << QStringList{QStringLiteral("Cancelar"), QStringLiteral("Guardar")};
        QTest::newRow("folder") << "folder"
                                << "Documents" << QString() << "Documents"
                                << QStringList{QStringLiteral("Ver en:"),
                                               QStringLiteral("Directorio:"),
                                               QStringLiteral("Ficheros de tipo:")}
                                << QStringList{QStringLiteral("Cancelar"),
                                               QStringLiteral("Seleccionar")};
    }

    void opensInTheDocumentsFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, documents);
        QFETCH(QString, userDirs);
        QFETCH(QString, opened);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, buttons);
        if (!documents.isEmpty()) {
            QVERIFY(QDir(home_->root()).mkpath(documents));
        }
        if (!userDirs.isEmpty()) {
            // The file has to be in place before the dialog is opened below, as the folder is
            // looked up for that dialog.
            home_->writeFile(QStringLiteral("config/user-dirs.dirs"), userDirs.toUtf8());
        }
        Shown shown;
        int filterIndex = 0;
        // The chooser returns only once its dialog closes, so everything compared below is
        // collected by the second callable. The answers are dropped on purpose: this case looks at
        // how the dialogs come up.
        whileModal(
            [&] {
                if (kind == QLatin1String("open")) {
                    static_cast<void>(fileChooser().openFile(nullptr, QStringLiteral("Abrir"),
                                                             qtFilters(kOpenFilter), filterIndex));
                } else if (kind == QLatin1String("save")) {
                    static_cast<void>(fileChooser().saveFile(
                        nullptr, QStringLiteral("Guardar como"),
                        qtFilters(QStringLiteral("TIFF (*.tif)|*.tif")), filterIndex));
                } else {
                    static_cast<void>(
                        fileChooser().directory(nullptr, QStringLiteral("Carpeta"), QString()));
                }
            },
            [&shown](QWidget& dialog) { shown = read(dialog); });
        // Both sides pass through QDir, so a difference in how the path is written does not count.
        QCOMPARE(shown.folder, QDir(home_->path(opened)).absolutePath());
        QCOMPARE(shown.labels, labels);
        QCOMPARE(shown.buttons, buttons);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(
            shown.tools,
            (QStringList{QStringLiteral("Atrás"), QStringLiteral("Crear nueva carpeta"),
                         QStringLiteral("Directorio superior"), QStringLiteral("Siguiente"),
                         QStringLiteral("Vista de lista"), QStringLiteral("Vista detallada")}));
        // The entry for every supported file comes first and is selected, and the window's own
        // types follow it unchanged. value(0) gives an empty text on an empty list, which fails
        // the comparison instead of stopping the program.
        if (kind == QLatin1String("open")) {
            QCOMPARE(shown.filters.value(0), kAllSupported);
            QCOMPARE(shown.filters.mid(1), qtFilters(kOpenFilter));
            QCOMPARE(shown.filter, kAllSupported);
        }
    }

    // The open dialog's index as the settings keep it: 0 is every supported file, the types
    // count from 1 in the window's own filter.
    void openFilterIndex_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("stored");
        const QStringList filters = qtFilters(kOpenFilter);
        QTest::newRow("first start") << 0 << kAllSupported << kAllSupported << 0;
        // filters.at(4) is the PDF entry, the fifth type, so the index stored is 5. The row after
        // it goes the other way: a stored 3 selects filters.at(2).
        QTest::newRow("a type chosen") << 0 << kAllSupported << filters.at(4) << 5;
        QTest::newRow("the type of the last time") << 3 << filters.at(2) << filters.at(2) << 3;
        QTest::newRow("back to every file") << 1 << filters.at(0) << kAllSupported << 0;
        // There are five types, so 9 names none of them and the dialog starts at every supported
        // file. Choosing the first type then stores 1.
        QTest::newRow("out of range") << 9 << kAllSupported << filters.at(0) << 1;
    }

    void openFilterIndex()
    {
        QFETCH(int, given);
        QFETCH(QString, selected);
        QFETCH(QString, chosen);
        QFETCH(int, stored);
        // The file must exist, since a dialog for opening a file does not accept a name that is
        // not there.
        const QString file = home_->writeFile(QStringLiteral("Documents/factura.tif"), "II*");
        int filterIndex = given;
        std::optional<QString> answer;
        QString shownFilter;
        whileModal(
            [&] {
                answer = fileChooser().openFile(nullptr, QStringLiteral("Abrir"),
                                                qtFilters(kOpenFilter), filterIndex);
            },
            [&](QWidget& widget) {
                auto* dialog = qobject_cast<QFileDialog*>(&widget);
                QVERIFY(dialog);
                // The filter is read before the next line changes it, because the case checks both
                // the one preselected and the one chosen.
                shownFilter = dialog->selectedNameFilter();
                dialog->selectNameFilter(chosen);
                dialog->selectFile(file);
                // QFileDialog declares accept protected while QDialog has it public. The cast
                // makes the call possible and, the method being virtual, QFileDialog's version
                // still runs.
                static_cast<QDialog*>(dialog)->accept(); // as "Abrir" does
            });
        QCOMPARE(shownFilter, selected);
        QCOMPARE(answer, std::optional<QString>(file));
        QCOMPARE(filterIndex, stored);
    }

    // The next dialog opens where the person chose the last file, while that folder is there.
    void opensWhereTheLastFileWas()
    {
        QVERIFY(QDir(home_->root()).mkpath(QStringLiteral("Documents")));
        const QString file = home_->writeFile(QStringLiteral("escaneos/dua.pdf"), "%PDF");
        int filterIndex = 0;
        // Opens the dialog, notes the folder it starts in, and only then lets `answer` act on it.
        // The folder returned is therefore the starting one, even when the answer picks a file
        // elsewhere.
        const auto open = [&](const std::function<void(QFileDialog&)>& answer) {
            QString folder;
            whileModal(
                [&] {
                    static_cast<void>(fileChooser().openFile(nullptr, QStringLiteral("Abrir"),
                                                             qtFilters(kOpenFilter), filterIndex));
                },
                [&](QWidget& widget) {
                    auto* dialog = qobject_cast<QFileDialog*>(&widget);
                    QVERIFY(dialog);
                    folder = dialog->directory().absolutePath();
                    answer(*dialog);
                });
            return folder;
        };
        const auto choose = [&file](QFileDialog& dialog) {
            dialog.selectFile(file);
            static_cast<QDialog&>(dialog).accept();
        };
        // The first dialog starts in the documents folder and is answered with a file in
        // "escaneos". The second starts in "escaneos" and is given no answer.
        QCOMPARE(open(choose), home_->path(QStringLiteral("Documents")));
        QCOMPARE(open([](QFileDialog&) {}), home_->path(QStringLiteral("escaneos")));
        // Gone with the home: the documents folder again.
        newHome();
        QVERIFY(QDir(home_->root()).mkpath(QStringLiteral("Documents")));
        QCOMPARE(open([](QFileDialog&) {}), home_->path(QStringLiteral("Documents")));
    }
};

// The test class is declared in a source file, so the code moc makes for it has to be included
// here at the end.
QTEST_MAIN(TestFileChooser)
#include "test_file_chooser.moc"
