// The main window's commands that open the editor, end to end on a real catalogue: SANE's test
// scanner, a PDF made here, the editor driven in place of its modal run.
#include "catalogue/configuration.h"
#include "common/clock.h"
#include "common/settings_store.h"
#include "raster/tiff_codec.h"
#include "support/pdf_pages.h"
#include "support/sane_test_scanner.h"
#include "support/window_fixture.h"
#include "ui/configuration/configuration_command.h"
#include "ui/editor/editor_commands.h"
#include "ui/editor/image_form.h"
#include "ui/editor/page_strip_model.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/images/image_list_view.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"
#include "window_controls.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

// Section and key names of the settings file that tests set before the window opens: the scanner
// in use, and the filter last selected in the open dialog.
const QString kConfig = QStringLiteral("CONFIG");
const QString kEscaner = QStringLiteral("ESCANER");
const QString kConfiguracion = QStringLiteral("CONFIGURACION");
const QString kIndiceAbrir = QStringLiteral("INDICE_ABRIR");

} // namespace

// Tests trigger the window's own actions and let start() replace the editor's modal run with a
// function that notes what the editor shows and then saves or cancels. The command has finished
// when the trigger returns, so the noted values, the list, the database and the stored file can be
// checked at once.
class TestEditorCommands : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_{{.testScanner = true}};
    // Works on the open catalogue, so cleanup() destroys it before closing that.
    std::unique_ptr<TPrincipal> principal_;
    // What each editor run saw: the record's pages and whether "Guardar" was offered.
    int editorRuns_ = 0;
    // Starts at -1, a count no record can have, so an editor that never ran is not mistaken for
    // one without pages.
    int editorPages_ = -1;
    bool guardarOffered_ = false;
    QStringList editorCaptions_; // the page strip's captions
    QDate fecha_;                // the date typed in the editor
    // The editor is shown and takes the keys, as its modal run does, before it closes.
    bool showEditor_ = false;
    bool editorWasActive_ = false;

    // Opens the window on folder 1 with the editor's modal run replaced: it records what the
    // editor shows and, when `save`, types the data and presses "Guardar" as a person would.
    void start(bool save)
    {
        principal_ = abrirPrincipal(catalogue_.session(), false, {});
        principal_->show();
        // Keys and focus reach the active window alone, so tests that send them need this wait
        // first.
        QVERIFY(QTest::qWaitForWindowActive(principal_.get()));
        catalogue_.notes().clear(); // the start-up's own remarks
        // A scan with no scanner set opens "Configuracion" next: the person closes it.
        ConfigurationCommand::of(principal_.get())->setDialogRunner([](QDialog&) {
            return static_cast<int>(QDialog::Rejected);
        });
        // The function is kept and runs long after start() has returned, hence save is captured by
        // value. The other settings are read through this when the editor opens, so a test may
        // still change them after start().
        principal_->editorCommands().setDialogRunner([this, save](QDialog& dialog) {
            ++editorRuns_;
            // The reference form of the cast throws if some other dialog arrives here, so a wrong
            // dialog cannot pass as an editor run.
            auto& editor = dynamic_cast<Timageform&>(dialog);
            // isHidden() tells whether the button itself was hidden. isVisible() would be false
            // for any button here, because in most tests the editor is not shown.
            guardarOffered_ = !editor.btnGuardar()->isHidden();
            editorPages_ = catalogue_.image().Paginas.count();
            editorCaptions_.clear();
            for (int row = 0; row < editor.strip().rowCount(); ++row) {
                editorCaptions_ << editor.strip().index(row).data().toString();
            }
            // Most tests do without showing the editor; those about focus need it on screen and
            // active, since that is what takes the keys away from the main window.
            if (showEditor_) {
                editor.show();
                editorWasActive_ = QTest::qWaitForWindowActive(&editor);
            }
            if (!save) {
                editor.reject();
                return static_cast<int>(QDialog::Rejected);
            }
            // The entries a save needs in these tests: type, number, date and country. The number
            // F-0001 is what checkStoredForCustoms() later looks for in the row.
            choose(editor, "tipo_doc", QStringLiteral("Factura comercial"));
            editor.findChild<QLineEdit*>(QStringLiteral("numero"))
                ->setText(QStringLiteral("F-0001"));
            editor.findChild<QLineEdit*>(QStringLiteral("fecha"))
                ->setText(fecha_.toString(QStringLiteral("dd/MM/yyyy")));
            choose(editor, "paises", QStringLiteral("Uruguay"));
            editor.btnGuardar()->click();
            // The dialog's own result goes back to the command, so a save that the editor refused
            // is not reported as a success.
            return editor.result();
        });
    }

    static void choose(const QWidget& editor, const char* name, const QString& text)
    {
        auto* list = editor.findChild<QComboBox*>(QString::fromLatin1(name));
        // A failed check leaves this helper alone and not the function that called it, though
        // QTest still marks the test as failed.
        QVERIFY(list);
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
    }

    void trigger(const char* name) const
    {
        principal_->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    }

    // Ids in the order of the list's rows, so a comparison checks the order as well as the
    // content.
    [[nodiscard]] std::vector<qint64> listed() const
    {
        std::vector<qint64> ids;
        for (const ImageListRow& row : principal_->carpetas().list()->listModel()->rows()) {
            ids.push_back(row.id);
        }
        return ids;
    }

    // The data typed is in the row, and the stored file is what customs takes: every page
    // Group 4, 1 bit, 200 dpi.
    void checkStoredForCustoms(qint64 id, int pages) const
    {
        QCOMPARE(
            catalogue_.scalar(QStringLiteral("select numero from SCAN0002 where id=%1").arg(id)),
            QStringLiteral("F-0001"));
        // The checks sit inside the page callback, so a file without pages would run none of them.
        // The count, compared at the end, closes that gap.
        int read = 0;
        tiff::readFile(catalogue_.imageFile(id), [&](TPaginaImagen page, int, int) {
            ++read;
            QCOMPARE(page.Params.Compression, compression::kCcittG4);
            QCOMPARE(bitsPerPixel(page), 1);
            QCOMPARE(page.Params.DpiX, 200);
            QCOMPARE(page.Params.DpiY, 200);
        });
        QCOMPARE(read, pages);
    }

    [[nodiscard]] static QString pdfOfPages(int pages)
    {
        return test::writePdfOfPages(QDir::temp().filePath(QStringLiteral("factura.pdf")), pages);
    }

    // The next file chosen is a one-page PDF, read under the rules that make it fit for customs.
    void answerPdfInBlackAndWhite() const
    {
        // Set on the session's configuration after start(), because opening the window reads the
        // configuration again and would undo it.
        __config& configuration = catalogue_.session().catalogue().configuration;
        configuration.tratamiento_color = 2;
        configuration.resolucion = 1;
        catalogue_.chooser().answer(pdfOfPages(1), 5);
    }

private slots:
    void initTestCase() { QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error())); }

    void init()
    {
        QVERIFY(catalogue_.open());
        // The settings are written before a test opens the window. A test that needs another
        // scanner overwrites this one, as cancelledOrRefusedOpensNoEditor() does.
        salvo_ini({}, kConfig, kEscaner, QStringLiteral("test:0"));
        // The filter number is kept with a leading blank, and the code under test writes it the
        // same way, so comparisons expect " 5" and not "5".
        salvo_ini({}, kConfiguracion, kIndiceAbrir, QStringLiteral(" 2"));
        editorRuns_ = 0;
        editorPages_ = -1;
        guardarOffered_ = false;
        fecha_ = Clock::today();
        showEditor_ = false;
        editorWasActive_ = false;
    }

    void cleanup()
    {
        // The window goes first, while the catalogue it works on is still open.
        principal_.reset();
        catalogue_.close();
    }

    // A scan becomes a new document: the editor opens on its pages, the save stores it for
    // customs, and the list shows it at once.
    void scanThroughTheEditor()
    {
        start(true);
        QVERIFY(listed().empty());
        trigger("ToolButton8");
        QCOMPARE(editorRuns_, 1);
        // The number of pages is up to the test scanner. It is only required to be above zero
        // here, and the stored file must then hold the same number.
        QVERIFY(editorPages_ > 0);
        QVERIFY(guardarOffered_);
        QCOMPARE(catalogue_.notes().errors().join(QLatin1Char('|')), QString());
        const qint64 id = catalogue_.image().id;
        QVERIFY(id > 0);
        QCOMPARE(listed(), std::vector<qint64>{static_cast<int>(id)});
        checkStoredForCustoms(id, editorPages_);
        // The list's "Modificar", as a double click, opens it again.
        ImageListView* list = principal_->carpetas().list();
        // The action works on the selected row, so the row is selected before the action is
        // triggered.
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->findChild<QAction*>(QStringLiteral("Modificar1"))->trigger();
        // The second run comes from the list and not from the scanner. "Guardar" is still offered
        // because customs has neither numbered nor answered this document.
        QCOMPARE(editorRuns_, 2);
        QVERIFY(guardarOffered_);
    }

    // A PDF becomes a new document under the configuration's import rules, and the list shows
    // it at once; the filter left selected is kept for the next time.
    void pdfThroughTheEditor()
    {
        start(true);
        // After the window's start-up, which reads the configuration again.
        __config& configuration = catalogue_.session().catalogue().configuration;
        configuration.tratamiento_color = 2;
        configuration.resolucion = 1;
        // The 5 is the filter that the person leaves selected in the dialog, next to the file
        // picked.
        catalogue_.chooser().answer(pdfOfPages(2), 5);
        trigger("DesdeArchivo1");
        QCOMPARE(catalogue_.chooser().requests().size(), std::size_t{1});
        // The dialog must open on filter 2, the value init() put in the settings; after the
        // command the settings hold the 5 chosen this time.
        QCOMPARE(catalogue_.chooser().requests().front().filterIndex, 2);
        QCOMPARE(catalogue_.chooser().requests().front().filters.size(), 5);
        QCOMPARE(editorPages_, 2);
        QCOMPARE(catalogue_.notes().errors().join(QLatin1Char('|')), QString());
        const qint64 id = catalogue_.image().id;
        QCOMPARE(listed(), std::vector<qint64>{static_cast<int>(id)});
        checkStoredForCustoms(id, 2);
        QCOMPARE(leo_ini({}, kConfiguracion, kIndiceAbrir), QStringLiteral(" 5"));
    }

    // With the clean-up rules on, a blank page of the file shows in the editor proposed for
    // removal, and the save stores the others.
    void blankPageOfAFileThroughTheEditor()
    {
        start(true);
        __config& configuration = catalogue_.session().catalogue().configuration;
        configuration.tratamiento_color = 2;
        configuration.resolucion = 1;
        configuration.enderezar = true;
        configuration.quitar_blancas = true;
        configuration.limpiar = true;
        const QString pdf = QDir::temp().filePath(QStringLiteral("lote.pdf"));
        {
            // The inner block ends the painter and then the writer, so the PDF is complete on disk
            // before the command reads it.
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(300);
            QPainter painter(&writer);
            painter.drawText(QPoint(300, 600), QStringLiteral("Factura 1"));
            // Two page breaks in a row leave the second page without any drawing: that is the
            // blank one between "Factura 1" and "Factura 3".
            writer.newPage();
            writer.newPage();
            painter.drawText(QPoint(300, 600), QStringLiteral("Factura 3"));
        }
        catalogue_.chooser().answer(pdf, 5);
        trigger("DesdeArchivo1");
        QCOMPARE(editorPages_, 3);
        // All three pages are shown, the blank one with its remark, so the person can see what is
        // about to go. The stored file then has two.
        QCOMPARE(editorCaptions_,
                 (QStringList{QStringLiteral("Pagina 1"), QStringLiteral("Pagina 2 (en blanco)"),
                              QStringLiteral("Pagina 3")}));
        QCOMPARE(catalogue_.notes().errors().join(QLatin1Char('|')), QString());
        checkStoredForCustoms(catalogue_.image().id, 2);
    }

    // Stopped before anything was made: no editor, no document, the open one as it was.
    void cancelledOrRefusedOpensNoEditor_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("scanner");
        QTest::addColumn<bool>("answerFile");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("indice");
        QTest::newRow("no scanner chosen")
            << "DesdeScanner1" << QString() << false << false
            << QStringList{QStringLiteral("Debe indicar Escaner en la configuracion")} << " 2";
        QTest::newRow("scan cancelled") << "DesdeScanner1"
                                        << "test:0" << false << true << QStringList() << " 2";
        // The suites' faulty scanner jams on its third page.
        QTest::newRow("scanner jammed")
            << "DesdeScanner1"
            << "tramitest:0" << false << false
            << QStringList{QStringLiteral(
                   "No se pudo escanear con \"tramitest:0\": papel atascado en el alimentador")}
            << " 2";
        // No answer is queued for the chooser in this row, which counts as a cancelled dialog; the
        // kept filter stays at " 2".
        QTest::newRow("open dialog cancelled")
            << "ToolButton7"
            << "test:0" << false << false << QStringList() << " 2";
        // Here a file was chosen with filter 4 and the reading was stopped afterwards. The filter
        // is kept although no document came of it.
        QTest::newRow("reading cancelled") << "ToolButton7"
                                           << "test:0" << true << true << QStringList() << " 4";
    }

    void cancelledOrRefusedOpensNoEditor()
    {
        QFETCH(QString, command);
        QFETCH(QString, scanner);
        QFETCH(bool, answerFile);
        QFETCH(bool, cancel);
        QFETCH(QStringList, errors);
        QFETCH(QString, indice);
        // Written before start(), and it replaces the scanner that init() had set. An empty value
        // stands for no scanner chosen.
        salvo_ini({}, kConfig, kEscaner, scanner);
        if (scanner == QLatin1String("tramitest:0")) {
            test::useFaultyScanner("jam 3\n");
        }
        // Puts the ordinary test scanner back on leaving the function, also after a failed check,
        // so the jam does not reach later tests.
        const auto sane = qScopeGuard([] { test::useSaneTestScanner(); });
        start(true);
        if (answerFile) {
            catalogue_.chooser().answer(pdfOfPages(3), 4);
        }
        // Arranged before the trigger, because the command keeps control until it ends and leaves
        // no later moment to press cancel.
        if (cancel) {
            test::cancelTheNextProgress(*this);
        }
        trigger(command.toLatin1().constData());
        QCOMPARE(editorRuns_, 0);
        QCOMPARE(catalogue_.notes().errors(), errors);
        QCOMPARE(catalogue_.scalar(QStringLiteral("select count(*) from SCAN0002")),
                 QStringLiteral("0"));
        QCOMPARE(leo_ini({}, kConfiguracion, kIndiceAbrir), indice);
    }

    void modificarRefreshesTheListAfterASave_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("cancelled") << false;
    }

    // A double click on a row opens the editor; once saved, the row shows the new number and
    // date and stays selected, while a cancel leaves the list as it was.
    void modificarRefreshesTheListAfterASave()
    {
        QFETCH(bool, save);
        // Ten days back lies inside the 90 days the list shows by default, so both rows are
        // listed, and the date differs from today's, so a save changes it visibly.
        const QDate before = Clock::today().addDays(-10);
        const TPaginaImagen page = test::monoPage(QSize(80, 100), QRect(5, 5, 20, 20));
        const qint64 older = catalogue_.addImage(QStringLiteral("F-1"), {page});
        const qint64 newer = catalogue_.addImage(QStringLiteral("F-2"), {page});
        catalogue_.exec(QStringLiteral("update SCAN0002 set fecha='%1'")
                            .arg(before.toString(QStringLiteral("yyyyMMdd"))));
        start(save);
        ImageListView* list = principal_->carpetas().list();
        // With equal dates the newer document comes first, so the older one is in row 1. The test
        // edits that one and can then check that row 0 stays untouched.
        QCOMPARE(listed(), (std::vector<qint64>{static_cast<int>(newer), static_cast<int>(older)}));
        const QModelIndex row = list->model()->index(1, 0);
        const QPoint at = list->visualRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(editorRuns_, 1);
        QCOMPARE(catalogue_.notes().errors().join(QLatin1Char('|')), QString());

        // Reads row 1 afresh from the model at each call, so it shows the list as it is after the
        // command.
        const auto shown = [list](int column) {
            return list->model()->index(1, column).data().toString();
        };
        QCOMPARE(shown(ImageListModel::Numero),
                 save ? QStringLiteral("F-0001") : QStringLiteral("F-1"));
        QCOMPARE(shown(ImageListModel::Fecha),
                 (save ? Clock::today() : before).toString(QStringLiteral("dd/MM/yyyy")));
        // Selection and current row are held apart in the view, so both must still point at the
        // edited document after the list was refreshed.
        QCOMPARE(list->selectedIds(), std::vector<qint64>{static_cast<int>(older)});
        QCOMPARE(list->currentId(), static_cast<int>(older));
        QCOMPARE(list->model()->index(0, ImageListModel::Numero).data().toString(),
                 QStringLiteral("F-2"));
    }

    // A document customs numbered and answered is only looked at; one that cannot
    // be read says which.
    void modificar_data()
    {
        QTest::addColumn<QString>("numeroImg");
        QTest::addColumn<QString>("recibido");
        QTest::addColumn<bool>("guardar");
        QTest::newRow("pending") << ""
                                 << "" << true;
        // A number from customs alone still allows changes. Both the number and the time of the
        // answer have to be there before "Guardar" disappears, as in the next row.
        QTest::newRow("numbered, not answered") << "24001IMG000123A"
                                                << "" << true;
        QTest::newRow("numbered and answered") << "24001IMG000123A"
                                               << "20240301101500" << false;
    }

    void modificar()
    {
        QFETCH(QString, numeroImg);
        QFETCH(QString, recibido);
        QFETCH(bool, guardar);
        const qint64 id = catalogue_.addImage(
            QStringLiteral("F-1"), {test::monoPage(QSize(80, 100), QRect(5, 5, 20, 20)),
                                    test::monoPage(QSize(80, 100), QRect(5, 5, 30, 30))});
        // The marks of customs are written straight into the row, since no command of this test
        // sends documents. They must be in place before the editor reads the record.
        catalogue_.exec(QStringLiteral("update SCAN0002 set numero_img='%1' where id=%2")
                            .arg(numeroImg)
                            .arg(id));
        if (!recibido.isEmpty()) {
            catalogue_.exec(QStringLiteral("update SCAN0002 set Recibido='%1' where id=%2")
                                .arg(recibido)
                                .arg(id));
        }
        start(false);
        principal_->editorCommands().modificar(id);
        QCOMPARE(editorRuns_, 1);
        QCOMPARE(editorPages_, 2);
        QCOMPARE(guardarOffered_, guardar);
        QCOMPARE(catalogue_.notes().errors(), QStringList());

        // An id 1000 above the stored one does not exist. The editor must not open, so the run
        // count stays at 1, and the message has to name the id asked for.
        principal_->editorCommands().modificar(id + 1000);
        QCOMPARE(editorRuns_, 1);
        QCOMPARE(catalogue_.notes().errors(),
                 QStringList{QStringLiteral("No se pudo obtener imagen del servidor. Imagen=") +
                             QString::number(id + 1000)});
    }

    void editorCloseGivesTheKeysBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("save");
        QTest::newRow("scan saved") << "ToolButton8" << true;
        QTest::newRow("scan given up") << "DesdeScanner1" << false;
        QTest::newRow("file saved") << "DesdeArchivo1" << true;
    }

    // Whatever the editor's end, the window is the active one again with the keys in it: F3 opens
    // the file chooser at once, and the list shows what is stored now.
    void editorCloseGivesTheKeysBack()
    {
        QFETCH(QString, command);
        QFETCH(bool, save);
        showEditor_ = true;
        start(save);
        if (command == QLatin1String("DesdeArchivo1")) {
            answerPdfInBlackAndWhite();
        }
        trigger(command.toLatin1().constData());
        QCOMPARE(editorRuns_, 1);
        QVERIFY(editorWasActive_);
        QCOMPARE(catalogue_.notes().errors().join(QLatin1Char('|')), QString());
        // A given-up scan must leave the list empty, while a save must show its document without
        // any further action.
        QCOMPARE(listed().size(), save ? std::size_t{1} : std::size_t{0});

        // Activation reaches the window through the platform's events.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), principal_.get(), 5000);
        // It is not enough that the window is active: some widget inside it must hold the focus,
        // or F3 would have nowhere to go.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        QVERIFY(principal_->isAncestorOf(focused));
        // No file is queued for this request, so the chooser counts it as unanswered. The count
        // going up by one proves that F3 opened the dialog.
        const int asked = catalogue_.chooser().unanswered();
        QTest::keyClick(focused, Qt::Key_F3);
        QCOMPARE(catalogue_.chooser().unanswered(), asked + 1);
    }

    void savedDocumentIsShown_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("aviso");
        const QString moved =
            QStringLiteral("Desde: se movió al 12/03/2014 para mostrar el documento guardado");
        QTest::newRow("scanned, dated 2014") << "ToolButton8" << QDate(2014, 3, 12) << moved;
        QTest::newRow("from a file, dated 2014") << "DesdeArchivo1" << QDate(2014, 3, 12) << moved;
        QTest::newRow("changed to 2014") << "Modificar1" << QDate(2014, 3, 12) << moved;
        // An invalid date means a date the filter already covers: today for a new document, seven
        // days ago for a changed one. No notice is expected then.
        QTest::newRow("scanned, dated today") << "ToolButton8" << QDate() << QString();
        QTest::newRow("changed, a week ago") << "Modificar1" << QDate() << QString();
    }

    // The document just saved is listed and selected: a date the filter would hide moves "Desde:"
    // back to it, and the status line says so.
    void savedDocumentIsShown()
    {
        QFETCH(QString, command);
        QFETCH(QDate, fecha);
        QFETCH(QString, aviso);
        const QDate desde = Clock::today().addDays(-90);
        // Set before the editor runs, which is when the date is read. A new document without a
        // date of its own in the row keeps the one from init(), which is today.
        if (fecha.isValid()) {
            fecha_ = fecha;
        } else if (command == QLatin1String("Modificar1")) {
            fecha_ = Clock::today().addDays(-7);
        }
        const TPaginaImagen page = test::monoPage(QSize(80, 100), QRect(5, 5, 20, 20));
        const qint64 other = catalogue_.addImage(QStringLiteral("F-1"), {page});
        const qint64 changed = catalogue_.addImage(QStringLiteral("F-2"), {page});
        start(true);
        ImageListView* list = principal_->carpetas().list();
        QCOMPARE(listed().size(), std::size_t{2});
        if (command == QLatin1String("Modificar1")) {
            list->selectIds({changed}, changed);
            list->findChild<QAction*>(QStringLiteral("Modificar1"))->trigger();
        } else {
            // Another row is selected first, so finding the new document selected afterwards shows
            // that the command moved the selection.
            list->selectIds({other}, other);
            if (command == QLatin1String("DesdeArchivo1")) {
                answerPdfInBlackAndWhite();
            }
            trigger(command.toLatin1().constData());
        }
        QCOMPARE(editorRuns_, 1);
        QCOMPARE(catalogue_.notes().errors().join(QLatin1Char('|')), QString());
        const qint64 saved = catalogue_.image().id;
        QVERIFY(saved > 0);
        QCOMPARE(
            catalogue_.scalar(QStringLiteral("select fecha from SCAN0002 where id=%1").arg(saved)),
            fecha_.toString(QStringLiteral("yyyyMMdd")));

        // "Desde:" moves just as far as the saved date when the filter would hide the document,
        // here 12/03/2014; otherwise it stays 90 days back.
        QCOMPARE(principal_->carpetas().desde(), aviso.isEmpty() ? desde : fecha_);
        const std::vector<qint64> shown = listed();
        QVERIFY(std::find(shown.begin(), shown.end(), saved) != shown.end());
        // A change keeps the two rows there were, and a new document makes three. As the filter
        // only moves back, the other documents remain listed.
        QCOMPARE(shown.size(),
                 command == QLatin1String("Modificar1") ? std::size_t{2} : std::size_t{3});
        QCOMPARE(list->selectedIds(), std::vector<qint64>{saved});
        QCOMPARE(list->currentId(), saved);
        const auto* shownAviso = principal_->findChild<QLabel*>(QStringLiteral("aviso"));
        QVERIFY(shownAviso != nullptr);
        QCOMPARE(shownAviso->text(), aviso);
    }

    void openFromTheList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("guardar");
        QTest::newRow("double click") << "double click" << true;
        QTest::newRow("Enter") << "Enter" << true;
        QTest::newRow("keypad Enter") << "keypad Enter" << true;
        QTest::newRow("Propiedades") << "Propiedades" << false;
    }

    // A row opens in the editor by a double click or Enter; "Propiedades" opens it to look at.
    void openFromTheList()
    {
        QFETCH(QString, how);
        QFETCH(bool, guardar);
        // Two documents are stored so that opening the wrong row is noticed: the later one is in
        // row 0 and its id must be the one loaded.
        const TPaginaImagen page = test::monoPage(QSize(80, 100), QRect(5, 5, 20, 20));
        catalogue_.addImage(QStringLiteral("F-1"), {page});
        const qint64 id = catalogue_.addImage(QStringLiteral("F-2"), {page});
        start(false);
        ImageListView* list = principal_->carpetas().list();
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(list->selectedIds(), std::vector<qint64>{id});
        if (how == QLatin1String("double click")) {
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        } else if (how == QLatin1String("Propiedades")) {
            QMenu* menu = test::control<QMenu>(*list, QStringLiteral("PopupMenu2"));
            // popup() returns at once, where exec() would wait for a choice. The entry's state is
            // therefore checked with its menu really open, and the menu is closed afterwards so
            // that it does not hold on to the mouse and keys.
            menu->popup(list->viewport()->mapToGlobal(at));
            QAction* propiedades = test::control<QAction>(*list, QStringLiteral("Propiedades1"));
            QVERIFY(propiedades->isEnabled());
            propiedades->trigger();
            menu->close();
        } else {
            // The click above must have given the list the keys, otherwise the Enter below would
            // not be what a person's key press is.
            QVERIFY(list->hasFocus());
            // The two Enter keys are different to Qt: the main one is Key_Return, the one on the
            // keypad is Key_Enter with the keypad modifier, so each is sent in its own form.
            QTest::keyClick(list, how == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Enter,
                            how == QLatin1String("Enter") ? Qt::NoModifier : Qt::KeypadModifier);
        }
        QCOMPARE(editorRuns_, 1);
        QCOMPARE(editorPages_, 1);
        QCOMPARE(guardarOffered_, guardar);
        QCOMPARE(catalogue_.image().id, id);
        QCOMPARE(catalogue_.notes().errors(), QStringList());
    }
};

QTEST_MAIN(TestEditorCommands)
#include "test_editor_commands.moc"
