// The image editor on a real catalogue: its page tools acting on the document record, the save
// checks in their order and the save itself, questions answered beforehand.
#include "capture/file_capture.h"
#include "catalogue/configuration.h"
#include "cleanup/page_orientation.h"
#include "common/formats.h"
#include "imagestore/image_store.h"
#include "raster/page_turns.h"
#include "raster/transforms.h"
#include "support/page_measures.h"
#include "support/pdf_pages.h"
#include "support/scanned_sheets.h"
#include "support/statements.h"
#include "support/window_fixture.h"
#include "ui/editor/add_page_dialog.h"
#include "ui/editor/editor_commands.h"
#include "ui/editor/image_form.h"
#include "ui/editor/page_strip_model.h"
#include "ui/images/image_viewer.h"
#include "window_controls.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

using Kind = test::RecordingNotifier::Message::Kind;

// Both names must match the fixture's reference lists. saveStoresTheData expects them to be stored
// as type 1 and country 858, and the type to go with the customs code FACT.
const QString kFactura = QStringLiteral("Factura comercial");
const QString kUruguay = QStringLiteral("Uruguay");

// A page whose every pixel is gray, for the save's black-and-white check and the colour tools.
TPaginaImagen grayPage(QSize size)
{
    // The image and the resolution are set apart: the pixels go in through setImage, and Params
    // carries the 200 dpi.
    TPaginaImagen page;
    QImage gray(size, QImage::Format_Grayscale8);
    gray.fill(128);
    page.setImage(gray);
    page.Params.DpiX = 200;
    page.Params.DpiY = 200;
    return page;
}

// Pages read back from the store are compared after this conversion, so that a different pixel
// format or colour table alone does not count as a different picture.
QImage asGray(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// The suites' invoice printed to PDF, rendered as the import renders it and fed `degrees`
// crooked; a black-and-white page when `mono`, else the gray scan.
TPaginaImagen crookedInvoice(double degrees, bool mono)
{
    // Rendered once, at the first call, and shared by every later one. The temporary folder goes
    // when the lambda returns, by which time the sheet is already converted and in memory.
    static const QImage sheet = [] {
        QTemporaryDir dir;
        TPaginasImagen pages;
        cargar_de_archivo(pages, test::writeInvoicePdf(dir.filePath(QStringLiteral("f.pdf"))),
                          false, {}, nullptr);
        return pages.get_item(0).image().convertToFormat(QImage::Format_Grayscale8);
    }();
    TPaginaImagen page;
    page.setImage(test::scannedSheet(sheet, degrees, 3));
    page.Params.DpiX = 200;
    page.Params.DpiY = 200;
    // The sheet is made crooked while still gray and reduced to black and white afterwards, so a
    // mono page has the edges of a crooked scan and not those of a turned bitmap.
    if (mono) {
        transformar_a_bw(page);
    }
    return page;
}

// The skew of a page's lines as an independent measure reads it, gray pages thresholded.
double skewOf(const QImage& image)
{
    // ThresholdDither cuts each pixel at a fixed level. Qt's default would scatter dots over the
    // gray areas, and these would disturb a measure that looks for lines of text.
    const QImage mono = image.format() == QImage::Format_Mono
                            ? image
                            : normalizeRaster(asGray(image).convertToFormat(QImage::Format_Mono,
                                                                            Qt::ThresholdDither));
    return test::profileSkew(mono, 8);
}

} // namespace

// The catalogue is started once and opened and closed around each case, and the editor works on
// the one document record it holds. Helpers and editor share that record: openNew refills it, and
// storedPages overwrites it with what the store has. A case must therefore finish comparing the
// edited record before it calls storedPages.
class TestImageForm : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_;
    test::RecordingNotifier* notes_ = nullptr; // the fixture's, made anew for each case
    std::unique_ptr<Timageform> form_;

    [[nodiscard]] TImagen& record() const { return catalogue_.image(); }
    [[nodiscard]] __config& configuration() const
    {
        return catalogue_.session().catalogue().configuration;
    }

    // A new document of `pages` in the record, shown by a new editor.
    void openNew(const std::vector<TPaginaImagen>& pages)
    {
        // The record outlives the editor, so whatever a former document left in it is cleared
        // before the pages go in.
        record().inicializo();
        for (const TPaginaImagen& page : pages) {
            record().Paginas.add(page);
        }
        openEditor();
    }

    // Shows the record as it stands, so pages and data must be in it beforehand. A second call in
    // the same case destroys the former editor, and pointers to its controls must not be used
    // afterwards.
    void openEditor()
    {
        ProgramSession& session = catalogue_.session();
        form_ = std::make_unique<Timageform>(session.document(), session.references(),
                                             session.customs());
        // Checks the page strip's model through every change a case makes; it goes with it.
        new QAbstractItemModelTester(strip()->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     strip()->model());
        // Comes after the tester is attached, so that the filling of the strip is checked as well.
        form_->seteo_imagen();
    }

    template <typename Widget> [[nodiscard]] Widget* child(const char* name) const
    {
        return test::control<Widget>(*form_, QString::fromLatin1(name));
    }

    // QAbstractButton::click does nothing on a disabled button and returns only when its handlers
    // have. A case whose button opens a dialog must therefore schedule the dialog's answer before
    // calling this.
    void click(const char* name) const { child<QAbstractButton>(name)->click(); }

    [[nodiscard]] QComboBox* combo(const char* name) const { return child<QComboBox>(name); }

    // Picks an entry by its exact text, through the same signal a person's choice gives. A failed
    // QVERIFY2 returns from this helper only: the case is marked failed but goes on running.
    void choose(const char* name, const QString& text) const
    {
        QComboBox* list = combo(name);
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
    }

    // Fills the data as a person would: a type, a number, a date and a country.
    void fillData(const QString& numero, const QString& fecha)
    {
        // The type goes first because choosing one may fill and lock the number, as proformaRule
        // shows. A number entered before it could be overwritten.
        choose("tipo_doc", kFactura);
        child<QLineEdit>("numero")->setText(numero);
        child<QLineEdit>("fecha")->setText(fecha);
        choose("paises", kUruguay);
    }

    [[nodiscard]] QListView* strip() const { return child<QListView>("paginas"); }
    [[nodiscard]] const QImage& shown() const { return child<ImageViewer>("imagen")->page(); }

    // Changes the selection but not the current row, so the page shown stays. A case that needs a
    // certain page shown sets the current index first, because doing so through the view changes
    // the selection too.
    void selectRows(const QList<int>& rows) const
    {
        QItemSelectionModel* selection = strip()->selectionModel();
        selection->clearSelection();
        for (const int row : rows) {
            selection->select(strip()->model()->index(row, 0), QItemSelectionModel::Select);
        }
    }

    // The count comes back as text, which is why the cases compare it with "0", "1" or "2".
    [[nodiscard]] QString documents() const
    {
        return catalogue_.scalar(QStringLiteral("select count(*) from SCAN0002"));
    }

    // The pages of stored document `id`, read back from the store.
    [[nodiscard]] TPaginasImagen storedPages(qint64 id) const
    {
        // The editor's record is reused for the reading, and its former content is lost. `id` is
        // passed by value, so a caller may give record().id although the record is cleared here.
        record().inicializo();
        if (!record().cargar_de_base(id)) {
            // A document that cannot be read gives no pages, and the caller's comparison of the
            // count then fails.
            return {};
        }
        return record().Paginas;
    }

    void addScanType(const QString& table, int code, const QString& name, const QString& dna)
    {
        // The type goes into the reference tables, not the catalogue. Giving the name and the
        // customs code in a single arg call fills both places in one pass, so a percent sign in
        // the name is not taken for a place.
        test::exec(catalogue_.reference(),
                   QStringLiteral("insert into %1 (codigo,nombre,codigo_dna) values (%2,'%3','%4')")
                       .arg(table)
                       .arg(code)
                       .arg(name, dna));
    }

    // Points the image store at a file in `dir`, so that every save into it is refused.
    void refuseEverySave(const QTemporaryDir& dir)
    {
        // Nothing can be created below a path that is a plain file, so the store fails whatever
        // rights the test runs with. The caller owns `dir` and must keep it until the save has
        // been tried. A failure here ends only this helper, so callers ask currentTestFailed
        // before going on.
        const QString notAFolder = dir.filePath(QStringLiteral("archivo"));
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        configuration().tipo_store = static_cast<int>(ImageStoreKind::Directory);
        configuration().directorio = notAFolder;
    }

    // What the editor opened by "Modificar" lets the person do.
    void lookAt(Timageform& editor, bool soloLectura) const
    {
        // The editor here is one made by EditorCommands, while child() looks in form_, which this
        // case leaves empty. The controls are therefore looked up in the editor passed in.
        const auto named = [&editor](const char* name) {
            return test::control(editor, QString::fromLatin1(name));
        };
        editor.show();
        editor.activateWindow();
        // Key presses and focus need an active window, so nothing is typed until the window system
        // has made it one.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(editor.btnGuardar()->isVisible(), !soloLectura);
        QCOMPARE(editor.btnGuardar()->isEnabled(), !soloLectura);
        for (const char* tool : {"btnOtraPag", "eliminar", "SpeedButton2", "SpeedButton3",
                                 "SpeedButton1", "SpeedButton6", "SpeedButton8", "enderezar",
                                 "ajustar_res", "tipo_doc", "cod_doc", "paises", "declarantes"}) {
            // The control's name is the failure message, as the loop would otherwise not tell
            // which one was wrong.
            QVERIFY2(named(tool)->isEnabled() == !soloLectura, tool);
        }
        // Menu actions are not widgets, so they are found through findChild and not with the
        // helper used for the controls.
        for (const char* action : {"EliminarMarcadas", "ConservarPagina"}) {
            QVERIFY2(editor.findChild<QAction*>(QString::fromLatin1(action))->isEnabled() ==
                         !soloLectura,
                     action);
        }
        // Looking stays: the pages can be chosen and fitted.
        QVERIFY(named("paginas")->isEnabled());
        QVERIFY(named("SpeedButton4")->isEnabled());
        QVERIFY(named("BitBtn2")->isEnabled());
        auto* aviso = test::control<QLabel>(editor, QStringLiteral("soloLectura"));
        QCOMPARE(aviso->isVisible(), soloLectura);
        if (soloLectura) {
            QCOMPARE(aviso->text(), QStringLiteral("Documento numerado: solo lectura"));
        }
        // Typing, the Delete key on the strip and the default button change nothing.
        auto* numero = test::control<QLineEdit>(editor, QStringLiteral("numero"));
        numero->setFocus();
        // The document was stored as N-1. The 9 lands at the end of the text, giving N-19 in an
        // editor open to changes and leaving N-1 in a read-only one.
        QTest::keyClicks(numero, QStringLiteral("9"));
        QCOMPARE(numero->text(), soloLectura ? QStringLiteral("N-1") : QStringLiteral("N-19"));
        auto* obs = test::control<QPlainTextEdit>(editor, QStringLiteral("obs"));
        obs->setFocus();
        QTest::keyClicks(obs, QStringLiteral("x"));
        // The remarks start empty, so they stay empty exactly when typing is refused.
        QCOMPARE(obs->toPlainText().isEmpty(), soloLectura);
        if (soloLectura) {
            auto* paginas = test::control<QListView>(editor, QStringLiteral("paginas"));
            paginas->setFocus();
            paginas->selectionModel()->select(paginas->model()->index(0, 0),
                                              QItemSelectionModel::Select);
            // The document has two pages, so a deletion would be allowed by the rule that one page
            // must remain. A count still at 2 shows that the key itself was refused.
            QTest::keyClick(paginas, Qt::Key_Delete);
            QCOMPARE(record().Paginas.count(), 2);
            numero->setFocus();
            // Return in a line edit presses the dialog's default button. The editor still being
            // visible shows that no save closed it.
            QTest::keyClick(numero, Qt::Key_Return);
            QVERIFY(editor.isVisible());
            // Nothing to lose: it closes without a question.
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
            QVERIFY(!editor.isVisible());
        }
    }

private slots:
    void initTestCase() { QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error())); }

    void init()
    {
        QVERIFY(catalogue_.open());
        // Taken again after every open, since a pointer kept from the former case would point to a
        // notifier that is gone.
        notes_ = &catalogue_.notes();
    }

    void cleanup()
    {
        QCOMPARE(notes_->unanswered(), 0);
        // The editor works on the session's document and references, so it is destroyed before the
        // catalogue they belong to is closed.
        form_.reset();
        catalogue_.close();
    }

    // Each check stops the save at the first failure and puts the cursor in its field.
    void saveChecks_data()
    {
        QTest::addColumn<bool>("withType");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<bool>("withCountry");
        QTest::addColumn<bool>("grayPage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        // Type, number, date and country are all wrong in this row, yet one message is expected.
        // It shows that the type is checked first and that the save stops there.
        QTest::newRow("no type, no number")
            << false << ""
            << "" << false << false << "Debe seleccionar tipo de Documento"
            << "tipo_doc";
        // Three blanks are not an empty text, so this row shows that the number is trimmed before
        // it is tested.
        QTest::newRow("blank number")
            << true << "   "
            << "01/02/2024" << true << false << "Debe indicar número del Documento"
            << "numero";
        // The text has the right shape but names a day that does not exist, so the check must go
        // by the calendar and not only by the format.
        QTest::newRow("31 February")
            << true << "F-1"
            << "31/02/2024" << true << false << "Fecha del Documento invalida"
            << "fecha";
        QTest::newRow("empty date") << true << "F-1"
                                    << "" << true << false << "Fecha del Documento invalida"
                                    << "fecha";
        QTest::newRow("no country")
            << true << "F-1"
            << "01/02/2024" << false << false << "Debe seleccionar Pais del emisor del Documento"
            << "paises";
        // The gray page is the second of two. The message counts pages from 1, hence "Pagina 2"
        // for the page at index 1.
        QTest::newRow("gray page")
            << true << "F-1"
            << "01/02/2024" << true << true << "Pagina 2 - Imagen en 8 bits de color"
            << "paginas";
    }

    void saveChecks()
    {
        QFETCH(bool, withType);
        QFETCH(QString, numero);
        QFETCH(QString, fecha);
        QFETCH(bool, withCountry);
        QFETCH(bool, grayPage);
        QFETCH(QString, message);
        QFETCH(QString, field);
        const TPaginaImagen mono = test::monoPage({80, 120}, {0, 0, 10, 10});
        // The local `grayPage` flag hides the function of the same name, which the leading ::
        // reaches.
        openNew({mono, grayPage ? ::grayPage({80, 120}) : mono});
        if (withType) {
            choose("tipo_doc", kFactura);
        } else {
            // An index of -1 leaves the list with nothing chosen, whatever the editor had selected
            // on opening.
            combo("tipo_doc")->setCurrentIndex(-1);
        }
        child<QLineEdit>("numero")->setText(numero);
        child<QLineEdit>("fecha")->setText(fecha);
        if (withCountry) {
            choose("paises", kUruguay);
        }
        click("btnGuardar");
        // Comparing the whole list also proves that no second message followed the first.
        QCOMPARE(notes_->errors(), QStringList{message});
        QVERIFY(form_->result() != QDialog::Accepted);
        // A window's focusWidget tells which control was last given the focus even while the
        // window is not on screen, so the editor need not be shown here.
        QCOMPARE(form_->focusWidget()->objectName(), field);
        QCOMPARE(documents(), QStringLiteral("0"));
    }

    // The data entered reach the record and the catalogue, the number trimmed and every remark
    // line ended by a break.
    void saveStoresTheData()
    {
        openNew({test::monoPage({80, 120}, {0, 0, 10, 10})});
        // The number is entered with blanks on both sides and is expected in the record as "F-9".
        fillData(QStringLiteral("  F-9 "), QStringLiteral("05/03/2024"));
        child<QPlainTextEdit>("obs")->setPlainText(QStringLiteral("uno\ndos"));
        click("btnGuardar");
        QVERIFY(notes_->messages().empty());
        QCOMPARE(form_->result(), int(QDialog::Accepted));
        const qint64 id = record().id;
        QVERIFY(id > 0);
        // Clearing the record before loading it makes the comparisons below read what the
        // catalogue holds, not what the editor left in memory.
        record().inicializo();
        QVERIFY(record().cargar_de_base(id));
        QCOMPARE(record().numero, QStringLiteral("F-9"));
        QCOMPARE(record().tipo, 1);
        QCOMPARE(record().pais, 858);
        QCOMPARE(record().fecha, QDate(2024, 3, 5));
        // Two lines typed as "uno\ndos" are stored as "uno\ndos\n". The extra break is gone again
        // when the reopened editor shows them, so opening and saving must not make the text grow.
        QCOMPARE(record().observaciones, QStringLiteral("uno\ndos\n"));

        // Opened again, the editor shows what was stored.
        openEditor();
        QCOMPARE(combo("tipo_doc")->currentText(), kFactura);
        QCOMPARE(combo("cod_doc")->currentText(), QStringLiteral("FACT"));
        QCOMPARE(child<QLineEdit>("numero")->text(), QStringLiteral("F-9"));
        QCOMPARE(child<QLineEdit>("fecha")->text(), QStringLiteral("05/03/2024"));
        QCOMPARE(combo("paises")->currentText(), kUruguay);
        QCOMPARE(child<QPlainTextEdit>("obs")->toPlainText(), QStringLiteral("uno\ndos"));
        QCOMPARE(child<QLineEdit>("md5")->text(), record().md5);
        QVERIFY(child<QLineEdit>("md5")->isReadOnly());
    }

    // A document the intake filed with nobody looking is reviewed once a person saves it.
    void savingClearsTheReviewMark()
    {
        openNew({test::monoPage({80, 120}, {0, 0, 10, 10})});
        fillData(QStringLiteral("F-10"), QStringLiteral("05/03/2024"));
        click("btnGuardar");
        const qint64 id = record().id;
        // The mark is written straight into the table, on a document that an ordinary save has
        // just created.
        catalogue_.exec(QStringLiteral("update SCAN0002 set por_revisar=1 where id=%1").arg(id));
        QVERIFY(record().cargar_de_base(id));
        // Proves that the mark was set and loaded. Without this the final 0 could mean that it had
        // never been there.
        QVERIFY(record().porRevisar);
        openEditor();
        // Nothing is edited before this second save: saving alone is enough to clear the mark.
        click("btnGuardar");
        QVERIFY(notes_->messages().empty());
        QCOMPARE(catalogue_.scalar(
                     QStringLiteral("select por_revisar from SCAN0002 where id=%1").arg(id)),
                 QStringLiteral("0"));
    }

    void dateShown_data()
    {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a date") << QDate(2023, 12, 31) << "31/12/2023";
        // This row and the next pin the border: 10 January 1900 is shown as a date, while 9
        // January 1900 counts as no date and leaves "//" in the field, just as an invalid QDate
        // does.
        QTest::newRow("day 10") << QDate(1900, 1, 10) << "10/01/1900";
        QTest::newRow("day 9") << QDate(1900, 1, 9) << "//";
        QTest::newRow("none") << QDate() << "//";
    }

    void dateShown()
    {
        QFETCH(QDate, fecha);
        QFETCH(QString, shown);
        record().inicializo();
        record().Paginas.add(test::monoPage({20, 20}, {0, 0, 2, 2}));
        // The date goes into the record by hand, after the clearing and before the editor opens,
        // because the editor takes its fields from the record on opening.
        record().fecha = fecha;
        openEditor();
        QCOMPARE(child<QLineEdit>("fecha")->text(), shown);
    }

    void duplicateQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("documents");
        QTest::newRow("No keeps the editor open") << false << "1";
        QTest::newRow("Yes saves a second document") << true << "2";
    }

    void duplicateQuestion()
    {
        QFETCH(bool, yes);
        QFETCH(QString, documents);
        const TPaginaImagen page = test::monoPage({80, 120}, {0, 0, 10, 10});
        // The stored document the new one will collide with. The question is about country, date
        // and number together, so the data entered below repeat all three: Uruguay, today and D-1.
        catalogue_.addImage(QStringLiteral("D-1"), {page});
        openNew({page});
        fillData(QStringLiteral("D-1"), formats::shortDate(QDate::currentDate()));
        // The answer is prepared before the click, since the question is asked and answered while
        // click() is still running.
        notes_->answer(yes ? Notifier::Button::Yes : Notifier::Button::No);
        click("btnGuardar");
        QCOMPARE(notes_->texts(Kind::Question),
                 QStringList{QStringLiteral("Ya existe un documento con ese país, fecha y número, "
                                            "¿Realmente desea continuar?")});
        QVERIFY(notes_->errors().isEmpty());
        // `this->` is needed because the row's expected count has the same name as the method and
        // hides it.
        QCOMPARE(this->documents(), documents);
        // With No the editor stays unaccepted with the cursor in the number, and the count stays
        // at 1. With Yes the second document is stored next to the first.
        QCOMPARE(form_->result() == QDialog::Accepted, yes);
        if (!yes) {
            QCOMPARE(form_->focusWidget()->objectName(), QStringLiteral("numero"));
        }
    }

    // A save the store refuses keeps the editor open with what was entered, and stores nothing.
    void storeFailureKeepsTheEditorOpen()
    {
        QTemporaryDir dir;
        refuseEverySave(dir);
        // A failure inside the helper does not end this case. Without this test it would go on
        // with a store that still accepts saves.
        if (QTest::currentTestFailed()) {
            return;
        }
        openNew({test::monoPage({80, 120}, {0, 0, 10, 10})});
        fillData(QStringLiteral("E-1"), QStringLiteral("01/02/2024"));
        click("btnGuardar");
        QCOMPARE(notes_->errors().size(), 1);
        // Only the start of the message is compared, because the rest tells the cause and may
        // differ between systems.
        QVERIFY2(notes_->errors().first().startsWith(QStringLiteral("Error: ")),
                 qPrintable(notes_->errors().first()));
        QVERIFY(form_->result() != QDialog::Accepted);
        // What the person typed must still be in the form, so that the save can be tried again.
        QCOMPARE(child<QLineEdit>("numero")->text(), QStringLiteral("E-1"));
        QCOMPARE(documents(), QStringLiteral("0"));
    }

    void deletePages_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("left"); // the pages left, by their former number
        QTest::addColumn<QStringList>("errors");
        // No rows: "Seleccionar Todo" selects them.
        QTest::newRow("every page")
            << QList<int>{} << QList<int>{0, 1, 2}
            << QStringList{QStringLiteral("No se puede Eliminar. Debe tener al menos una pagina")};
        QTest::newRow("two of three") << QList<int>{0, 1} << QList<int>{2} << QStringList{};
        // The rows are selected in descending order here. Deleting page 0 first would move page 2
        // to index 1, so a deletion that went by the old numbers would hit the wrong page. The
        // page left must be the former number 1.
        QTest::newRow("first and last") << QList<int>{2, 0} << QList<int>{1} << QStringList{};
    }

    void deletePages()
    {
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, left);
        QFETCH(QStringList, errors);
        std::vector<TPaginaImagen> pages;
        for (int i = 0; i < 3; ++i) {
            // Widths of 60, 70 and 80 and a block that moves with the index make the three pages
            // different, so the comparison below can tell which one was left.
            pages.push_back(test::monoPage({60 + 10 * i, 90}, {i, i, 5, 5}));
        }
        openNew(pages);
        if (selected.isEmpty()) {
            form_->findChild<QAction*>(QStringLiteral("SeleccionarTodo"))->trigger();
            // Confirms that the action selected all three rows before the deletion is tried.
            QCOMPARE(strip()->selectionModel()->selectedIndexes().size(), 3);
        } else {
            selectRows(selected);
        }
        form_->findChild<QAction*>(QStringLiteral("EliminarMarcadas"))->trigger();
        QCOMPARE(notes_->errors(), errors);
        QCOMPARE(record().Paginas.count(), left.size());
        QCOMPARE(strip()->model()->rowCount(), left.size());
        for (int i = 0; i < left.size(); ++i) {
            QCOMPARE(record().Paginas.get_item(i).image(), pages.at(left.at(i)).image());
        }
        // After a deletion, and after a refused one, the first page is current and the viewer
        // shows it.
        QCOMPARE(strip()->currentIndex().row(), 0);
        QCOMPARE(shown(), record().Paginas.get_item(0).image());
    }

    // The turned page goes back into the record, so the save stores it turned.
    void rotateThenSave_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QPoint>("ink"); // where the corner block lands
        // The 100 by 200 page has its block in the top left corner. A turn to the left makes it
        // 200 by 100 and takes that corner to the bottom left, (0, 99); a turn to the right takes
        // it to the top right, (199, 0).
        QTest::newRow("left") << "SpeedButton2" << QPoint(0, 99);
        QTest::newRow("right") << "SpeedButton3" << QPoint(199, 0);
    }

    void rotateThenSave()
    {
        QFETCH(QString, button);
        QFETCH(QPoint, ink);
        openNew({test::monoPage({50, 50}, {0, 0, 4, 4}), test::monoPage({100, 200}, {0, 0, 8, 8})});
        // The second page is made current before the button is clicked, since that is the page the
        // case expects to be turned.
        strip()->setCurrentIndex(strip()->model()->index(1, 0));
        click(qPrintable(button));
        QCOMPARE(record().Paginas.get_item(1).image().size(), QSize(200, 100));
        QCOMPARE(record().Paginas.get_item(1).image().format(), QImage::Format_Mono);
        // Viewer and record must hold the same picture after the turn. If only the view turned,
        // the save below would store the page as it was.
        QCOMPARE(shown(), record().Paginas.get_item(1).image());
        fillData(QStringLiteral("R-1"), QStringLiteral("01/02/2024"));
        click("btnGuardar");
        QVERIFY(notes_->errors().isEmpty());
        const TPaginasImagen stored = storedPages(record().id);
        QCOMPARE(stored.count(), 2);
        const QImage page = asGray(stored.get_item(1).image());
        QCOMPARE(page.size(), QSize(200, 100));
        // The corner pixel must be black and the middle one, checked next, white. The second test
        // rules out a page that came back all black or inverted.
        QCOMPARE(qGray(page.pixel(ink)), 0);
        QCOMPARE(qGray(page.pixel(100, 50)), 255);
    }

    void turnedByHandStaysSo_data()
    {
        QTest::addColumn<bool>("fedUpsideDown");
        QTest::newRow("a page the capture turned") << true;
        QTest::newRow("a page as stored") << false;
    }

    // The page strip tells of a page the capture turned upright; the turn buttons turn it as any
    // other, and the rules that run again when pages are added keep the way the person turned it.
    void turnedByHandStaysSo()
    {
        QFETCH(bool, fedUpsideDown);
        // An upright page in black and white. Its picture is the reference for every comparison in
        // this case.
        const TPaginaImagen upright = crookedInvoice(0, true);
        TPaginaImagen page = upright;
        if (fedUpsideDown) {
            TPaginasImagen captured;
            TPaginaImagen& fed = captured.add(upright);
            // Two quarter turns put the page upside down. The line after it resets the orientation
            // mark, so that the import rules take the page for one that still has to be looked at.
            turnPage(fed, 2);
            fed.orientation = PageOrientation::NotLooked;
            applyImportRules(captured, ImportRules{.tratamiento_color = 2});
            page = captured.get_item(0);
            QCOMPARE(page.orientation, PageOrientation::Turned);
            // The rules must bring back the very same pixels, which a half turn allows because it
            // only moves them.
            QCOMPARE(page.image(), upright.image());
        }
        // The editor applies the rules from the configuration when pages are added. The same
        // colour treatment as above is set before it opens.
        configuration().tratamiento_color = 2;
        openNew({page});
        const auto toolTip = [this] {
            return strip()->model()->index(0, 0).data(Qt::ToolTipRole).toString();
        };
        QCOMPARE(toolTip(),
                 fedUpsideDown
                     ? QStringLiteral("Girada 180° al capturarla, para ponerla al derecho")
                     : QString());
        click("SpeedButton3");
        // Once the person has turned the page, the note about the capture's turn no longer holds
        // and goes.
        QCOMPARE(toolTip(), QString());
        const QImage onItsSide = quarterTurn(upright.image(), true);
        QCOMPARE(record().Paginas.get_item(0).image(), onItsSide);
        // Scheduled before the click because the button runs its dialog modally. The timer fires
        // inside the dialog's own event loop, when the dialog is the active modal widget.
        QTimer::singleShot(0, this, [this] {
            if (auto* dialog =
                    qobject_cast<TfrmAgregarPagina*>(QApplication::activeModalWidget())) {
                record().MultiImage.add(test::monoPage({60, 80}, {0, 0, 6, 6}));
                dialog->accept();
            }
        });
        click("btnOtraPag");
        QCOMPARE(record().Paginas.count(), 2);
        // Adding a page runs the rules over the whole document again. The first page must stay on
        // its side, as a second look at its orientation would otherwise turn it upright.
        QCOMPARE(record().Paginas.get_item(0).image(), onItsSide);
        QCOMPARE(shown(), record().Paginas.get_item(1).image());
    }

    // "Enderezar" turns the selected pages, black and white or gray, and only those; the save
    // stores them straight.
    void straightenSelectedPages_data()
    {
        QTest::addColumn<bool>("mono");
        QTest::newRow("black and white") << true;
        QTest::newRow("gray") << false;
    }

    void straightenSelectedPages()
    {
        QFETCH(bool, mono);
        const TPaginaImagen untouched = crookedInvoice(-2.0, mono);
        // The three pages lean by 3.0, -2.0 and -5.5 degrees, so both directions are corrected.
        // The middle one is left out of the selection and shows that the others alone are touched.
        openNew({crookedInvoice(3.0, mono), untouched, crookedInvoice(-5.5, mono)});
        // Done before selectRows, because making a row current through the view also changes the
        // selection. The third page then stays on display while the first and third are selected.
        strip()->setCurrentIndex(strip()->model()->index(2, 0));
        selectRows({0, 2});
        click("enderezar");
        for (const int row : {0, 2}) {
            const TPaginaImagen& page = record().Paginas.get_item(row);
            // Straightening must keep the page's format and its size in pixels. The untouched
            // page, made from the same sheet, gives both.
            QCOMPARE(page.image().format(), untouched.image().format());
            QCOMPARE(page.image().size(), untouched.image().size());
            // The remaining skew is measured anew from the pixels, and less than 0.2 degrees in
            // either direction counts as straight.
            QVERIFY2(std::abs(skewOf(page.image())) < 0.2,
                     qPrintable(QStringLiteral("page %1: %2").arg(row).arg(skewOf(page.image()))));
        }
        QCOMPARE(record().Paginas.get_item(1).image(), untouched.image());
        QCOMPARE(shown(), record().Paginas.get_item(2).image());
        // A page already straight stays as it is.
        const QImage straight = record().Paginas.get_item(0).image();
        selectRows({0});
        click("enderezar");
        QCOMPARE(record().Paginas.get_item(0).image(), straight);
        if (!mono) {
            return; // the save takes black and white only
        }
        fillData(QStringLiteral("D-1"), QStringLiteral("01/02/2024"));
        click("btnGuardar");
        QVERIFY(notes_->errors().isEmpty());
        const TPaginasImagen stored = storedPages(record().id);
        QCOMPARE(stored.count(), 3);
        QVERIFY(std::abs(skewOf(stored.get_item(2).image())) < 0.2);
    }

    // Pages the import rules found blank show so in the strip until the save removes them; the
    // ones taken back with "Conservar Pagina" stay, and are saved.
    void proposedRemovalTakenBackThenSaved_data()
    {
        QTest::addColumn<QList<int>>("takenBack");
        QTest::addColumn<QList<int>>("stored"); // the pages stored, by their number in the strip
        // Pages 1 and 3 are the ones proposed for removal. With none taken back, 0 and 2 are
        // stored; taking back 3 adds it, and the order of the pages is kept.
        QTest::newRow("none taken back") << QList<int>{} << QList<int>{0, 2};
        QTest::newRow("one taken back") << QList<int>{3} << QList<int>{0, 2, 3};
        // Page 0 was never proposed. Keeping it along with the others must change nothing for it.
        QTest::newRow("taken back with a page that was no proposal")
            << QList<int>{0, 1, 3} << QList<int>{0, 1, 2, 3};
    }

    void proposedRemovalTakenBackThenSaved()
    {
        QFETCH(QList<int>, takenBack);
        QFETCH(QList<int>, stored);
        std::vector<TPaginaImagen> pages;
        for (int i = 0; i < 4; ++i) {
            pages.push_back(test::monoPage({60 + 10 * i, 90}, {i, i, 5, 5}));
        }
        // The marks are set by hand on pages that do have ink on them, so the case depends on the
        // mark alone and not on how blank pages are found.
        pages[1].blank = BlankPage::Proposed;
        pages[3].blank = BlankPage::Proposed;
        openNew(pages);
        QAbstractItemModel* model = strip()->model();
        // Asks the model afresh at each call, so it gives the state before and after the action.
        const auto proposed = [model](int row) {
            return model->index(row, 0).data(PageStripModel::kProposedForRemovalRole).toBool();
        };
        QVERIFY(!proposed(0) && proposed(1) && !proposed(2) && proposed(3));
        // Names count from 1 while rows count from 0: row 1 is "Pagina 2", with the remark added
        // for a proposed page.
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Pagina 2 (en blanco)"));
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Pagina 3"));
        if (!takenBack.isEmpty()) {
            selectRows(takenBack);
            form_->findChild<QAction*>(QStringLiteral("ConservarPagina"))->trigger();
        }
        for (int row = 0; row < 4; ++row) {
            // A page is still proposed if it was marked and not taken back. With 3 taken back, row
            // 1 stays proposed and row 3 does not.
            QCOMPARE(proposed(row), (row == 1 || row == 3) && !takenBack.contains(row));
        }
        // Until the save, every page is there to look at.
        QCOMPARE(record().Paginas.count(), 4);
        fillData(QStringLiteral("B-1"), QStringLiteral("01/02/2024"));
        click("btnGuardar");
        QVERIFY(notes_->errors().isEmpty());
        QCOMPARE(form_->result(), QDialog::Accepted);
        const TPaginasImagen saved = storedPages(record().id);
        QCOMPARE(saved.count(), stored.size());
        for (int i = 0; i < stored.size(); ++i) {
            // `stored` leads from the position in the store to the original page. For {0, 2, 3},
            // the second stored page is compared with pages[2].
            QCOMPARE(asGray(saved.get_item(i).image()), asGray(pages.at(stored.at(i)).image()));
        }
    }

    // A save the store refuses keeps the pages proposed for removal in the editor.
    void refusedSaveKeepsProposedPages()
    {
        QTemporaryDir dir;
        refuseEverySave(dir);
        if (QTest::currentTestFailed()) {
            return;
        }
        TPaginaImagen blank = test::monoPage({80, 120}, {0, 0, 1, 1});
        blank.blank = BlankPage::Proposed;
        openNew({test::monoPage({80, 120}, {0, 0, 10, 10}), blank});
        fillData(QStringLiteral("E-2"), QStringLiteral("01/02/2024"));
        click("btnGuardar");
        QCOMPARE(notes_->errors().size(), 1);
        // The proposed page has to be there with its mark after the refused save. If it were
        // dropped before the store accepted the document, the person could no longer take it back.
        QCOMPARE(record().Paginas.count(), 2);
        QCOMPARE(strip()->model()->rowCount(), 2);
        QCOMPARE(record().Paginas.get_item(1).blank, BlankPage::Proposed);
    }

    // "Ajustar el ancho" changes the strip's copy only: the save stores the page as it was.
    void stretchThenSave()
    {
        const TPaginaImagen page = test::monoPage({100, 200}, {0, 0, 8, 8});
        openNew({page});
        click("SpeedButton1");
        // The 100 pixels of width become 1169 and the height grows in the same proportion to
        // within a pixel, as twice 1169 is 2338.
        QCOMPARE(shown().size(), QSize(1169, 2339));
        QCOMPARE(form_->strip().image(0).size(), QSize(1169, 2339));
        // The strip holds the stretched copy while the record keeps the 100 by 200 page, and it is
        // the record that gets saved.
        QCOMPARE(record().Paginas.get_item(0).image(), page.image());
        fillData(QStringLiteral("S-1"), QStringLiteral("01/02/2024"));
        click("btnGuardar");
        QVERIFY(notes_->errors().isEmpty());
        const TPaginasImagen stored = storedPages(record().id);
        QCOMPARE(stored.count(), 1);
        QCOMPARE(asGray(stored.get_item(0).image()), asGray(page.image()));
    }

    // The pages the add-page dialog brings are appended once it closes with OK, the import rules
    // applied to all; the dialog is driven as a person fills it.
    void addedPagesFollowTheRules_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("pages");
        // The editor opens with two pages and the dialog offers one: OK leaves three, Cancel
        // leaves the two.
        QTest::newRow("Aceptar") << true << 3;
        QTest::newRow("Cancelar") << false << 2;
    }

    void addedPagesFollowTheRules()
    {
        QFETCH(bool, accepted);
        QFETCH(int, pages);
        configuration().tratamiento_color = 1;
        openNew({test::monoPage({60, 80}, {0, 0, 6, 6}), test::monoPage({60, 80}, {6, 6, 6, 6})});
        // The lambda gives up quietly if no add-page dialog is active. This flag turns that into a
        // failure after the click.
        bool seen = false;
        // Capturing `seen` by reference works because the click below does not return until the
        // dialog has been answered, so the variable is still alive when the timer fires.
        QTimer::singleShot(0, this, [this, accepted, &seen] {
            auto* dialog = qobject_cast<TfrmAgregarPagina*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            seen = true;
            QImage colour(70, 90, QImage::Format_RGB888);
            colour.fill(QColor(200, 30, 30));
            // The page goes where the dialog leaves its captured pages for the editor. It is put
            // there before Cancel too, so that row proves that a cancelled page is not appended.
            record().MultiImage.add(TPaginaImagen{colour, PageParams{200, 200, 8, 3}});
            if (accepted) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        click("btnOtraPag");
        QVERIFY(seen);
        QCOMPARE(record().Paginas.count(), pages);
        for (const TPaginaImagen& page : record().Paginas) {
            // With this colour treatment the red page ends up gray, and so do the two
            // black-and-white pages already there, because the rules go over all of them. After
            // Cancel they do not run, and the pages stay as they were.
            QCOMPARE(page.image().format(),
                     accepted ? QImage::Format_Grayscale8 : QImage::Format_Mono);
        }
        QCOMPARE(strip()->model()->rowCount(), pages);
        const int shownRow = accepted ? 2 : 0; // the new page, or the first as before
        QCOMPARE(strip()->currentIndex().row(), shownRow);
        QCOMPARE(shown(), record().Paginas.get_item(shownRow).image());
        if (accepted) {
            QCOMPARE(record().Paginas.get_item(2).image().size(), QSize(70, 90));
            // The waiting pages are emptied once taken over, so the next use of the dialog does
            // not add them again.
            QVERIFY(record().MultiImage.empty());
        }
    }

    // Gray and black and white act on every page; the page shown stays the selected one.
    void colourTools_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("format");
        QTest::newRow("gray") << "SpeedButton6" << int(QImage::Format_Grayscale8);
        QTest::newRow("black and white") << "SpeedButton8" << int(QImage::Format_Mono);
    }

    void colourTools()
    {
        QFETCH(QString, button);
        QFETCH(int, format);
        QImage colour(40, 50, QImage::Format_RGB888);
        colour.fill(Qt::white);
        // One page each in black and white, colour and gray. Whichever tool is used, one of the
        // pages already has the target format and must come through as well.
        openNew({test::monoPage({40, 50}, {0, 0, 5, 5}), TPaginaImagen{colour, {200, 200, 8, 3}},
                 grayPage({40, 50})});
        // A page other than the first is made current, so that a tool which resets the strip to
        // its first page would be noticed.
        strip()->setCurrentIndex(strip()->model()->index(1, 0));
        click(qPrintable(button));
        for (const TPaginaImagen& page : record().Paginas) {
            QCOMPARE(int(page.image().format()), format);
        }
        QCOMPARE(strip()->currentIndex().row(), 1);
        QCOMPARE(shown(), record().Paginas.get_item(1).image());
    }

    void markAt200Dpi()
    {
        TPaginaImagen page = test::monoPage({40, 50}, {0, 0, 5, 5});
        page.Params.DpiX = 96;
        page.Params.DpiY = 96;
        openNew({page, page});
        QCOMPARE(child<QLabel>("resolucion")->text(), QStringLiteral("96"));
        click("ajustar_res");
        for (const TPaginaImagen& marked : record().Paginas) {
            QCOMPARE(marked.Params.DpiX, 200);
            QCOMPARE(marked.Params.DpiY, 200);
            // Only the resolution mark changes. The page keeps its 40 by 50 pixels and is not
            // scaled from 96 to 200 dpi.
            QCOMPARE(marked.image().size(), QSize(40, 50));
        }
        QCOMPARE(child<QLabel>("resolucion")->text(), QStringLiteral("200"));
    }

    // A PROFORMA type fills and locks the number, unless a channel is set.
    void proformaRule_data()
    {
        QTest::addColumn<int>("rade");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no channel") << 0 << "PROFORMA" << false;
        QTest::newRow("RADE") << 1 << "P-7" << true;
    }

    void proformaRule()
    {
        QFETCH(int, rade);
        QFETCH(QString, numero);
        QFETCH(bool, enabled);
        const QString proforma = QStringLiteral("Factura proforma");
        // The type is added to both tables with the same code and name. This and the channel
        // setting come before openNew, because the editor is made there.
        addScanType(QStringLiteral("DUA00150"), 20, proforma, QStringLiteral("PROF"));
        addScanType(QStringLiteral("DUA00175"), 20, proforma, QStringLiteral("PROF"));
        configuration().rade = rade;
        openNew({test::monoPage({20, 20}, {0, 0, 2, 2})});
        auto* number = child<QLineEdit>("numero");
        // A number is typed before the type is chosen, so the case sees whether it is replaced.
        // Without a channel P-7 becomes PROFORMA and the field is locked; with one P-7 stays and
        // can be edited.
        number->setText(QStringLiteral("P-7"));
        choose("tipo_doc", proforma);
        QCOMPARE(number->text(), numero);
        QCOMPARE(number->isEnabled(), enabled);
        QCOMPARE(combo("cod_doc")->currentText(), QStringLiteral("PROF"));
        QCOMPARE(combo("tipo_doc")->toolTip(), proforma);
        choose("tipo_doc", kFactura);
        // Going back to another type must unlock the number, or the person could not correct a
        // wrong choice of type.
        QVERIFY(number->isEnabled());
    }

    // The type names and the customs codes follow each other.
    void typeListsInStep_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name to code") << "tipo_doc"
                                      << "Certificado de origen"
                                      << "cod_doc"
                                      << "CORI";
        QTest::newRow("code to name") << "cod_doc"
                                      << "LEMP"
                                      << "tipo_doc"
                                      << "Lista de empaque";
    }

    void typeListsInStep()
    {
        QFETCH(QString, changed);
        QFETCH(QString, value);
        QFETCH(QString, other);
        QFETCH(QString, expected);
        openNew({test::monoPage({20, 20}, {0, 0, 2, 2})});
        choose(qPrintable(changed), value);
        QCOMPARE(combo(qPrintable(other))->currentText(), expected);
        // The list that was changed must keep its value. When the other list follows, its own
        // change must not come back and alter the first.
        QCOMPARE(combo(qPrintable(changed))->currentText(), value);
    }

    // The two fitting tools change only the view's zoom.
    void fitTools_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("byHeight");
        QTest::newRow("height") << "SpeedButton4" << true;
        QTest::newRow("width") << "SpeedButton7" << false;
    }

    void fitTools()
    {
        QFETCH(QString, button);
        QFETCH(bool, byHeight);
        const TPaginaImagen page = test::monoPage({300, 1200}, {0, 0, 8, 8});
        openNew({page});
        // The window has to be on screen, since the view gets its real size only when it is laid
        // out.
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        auto* view = child<ImageViewer>("imagen");
        click(qPrintable(button));
        // Measured after the click, because the size that counts is the one left after any scroll
        // bar the new zoom brought in.
        const QSize viewport = view->viewport()->size();
        // The page is 300 by 1200. A viewport 600 pixels high, for example, would want a zoom of
        // 600 / 1200 = 0.5 by height.
        const double wanted =
            byHeight ? double(viewport.height()) / 1200 : double(viewport.width()) / 300;
        QVERIFY2(qAbs(view->zoom() - wanted) < 0.01,
                 qPrintable(QStringLiteral("%1 against %2").arg(view->zoom()).arg(wanted)));
        // The tools set a zoom once. The view must not count as being in its fitted state
        // afterwards.
        QVERIFY(!view->fitted());
        QCOMPARE(record().Paginas.get_item(0).image(), page.image());
    }

    // The countries stand in Spanish order: an accented letter sorts as its plain one, so no
    // name comes after the Z.
    void countriesInSpanishOrder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // As plain letters "belg" comes before "beli". By character code é follows every
        // unaccented letter, so Bélgica would stand after Belice.
        QTest::newRow("é") << "Bélgica"
                           << "Belice";
        QTest::newRow("í") << "Países Bajos"
                           << "Pakistán";
        QTest::newRow("Å") << "Islas Åland"
                           << "Islas BES (Caribe Neerlandés)";
        QTest::newRow("á") << "Antártida"
                           << "Antigua y Barbuda";
        QTest::newRow("final í") << "Malí"
                                 << "Malta";
        // Here the word that decides starts with a lower-case accented letter, so neither case nor
        // accent may count: "arabe" comes before "Centroafricana".
        QTest::newRow("lower-case á") << "República árabe de Siria"
                                      << "República Centroafricana";
    }

    void countriesInSpanishOrder()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        openNew({test::monoPage({20, 20}, {0, 0, 2, 2})});
        const QStringList countries = test::items(*combo("paises"));
        // indexOf gives -1 for a missing name, which would pass the comparison of positions below.
        // Both names are therefore checked to be in the list first.
        QVERIFY2(countries.indexOf(before) >= 0, qPrintable(before));
        QVERIFY2(countries.indexOf(after) >= 0, qPrintable(after));
        QVERIFY2(countries.indexOf(before) < countries.indexOf(after),
                 qPrintable(QStringLiteral("%1 at %2, %3 at %4")
                                .arg(before)
                                .arg(countries.indexOf(before))
                                .arg(after)
                                .arg(countries.indexOf(after))));
        // A name starting with an accented capital would end up last if sorted by character code.
        // The last one must start with Z.
        QVERIFY2(countries.last().startsWith(QLatin1Char('Z')), qPrintable(countries.last()));
        // A new document has no country preselected, so the save check for it cannot be passed by
        // accident.
        QCOMPARE(combo("paises")->currentIndex(), -1);
    }

    // Unsaved work is dropped only once the person says so, however the editor is left; what
    // holds nothing new closes at once.
    void discardAsks_data()
    {
        QTest::addColumn<QString>("document"); // "nuevo": captured pages; "guardado": stored
        QTest::addColumn<QString>("change");   // what the person does before leaving
        QTest::addColumn<QString>("leave");    // "Cancelar", "Escape" or the title bar's close
        QTest::addColumn<int>("answer");       // -1: no question is asked
        QTest::addColumn<bool>("closes");
        const int yes = int(Notifier::Button::Yes);
        const int no = int(Notifier::Button::No);
        // Three ways of leaving with three rows each. Every way must ask about captured pages,
        // obey both answers, and close a stored, unchanged document without asking.
        for (const char* leave : {"Cancelar", "Escape", "cerrar"}) {
            QTest::addRow("captured pages, %s, No", leave) << "nuevo"
                                                           << "" << leave << no << false;
            QTest::addRow("captured pages, %s, Yes", leave) << "nuevo"
                                                            << "" << leave << yes << true;
            QTest::addRow("stored, unchanged, %s", leave) << "guardado"
                                                          << "" << leave << -1 << true;
        }
        QTest::newRow("stored, number typed, No") << "guardado"
                                                  << "numero"
                                                  << "Cancelar" << no << false;
        QTest::newRow("stored, remarks typed, Yes") << "guardado"
                                                    << "obs"
                                                    << "Escape" << yes << true;
        QTest::newRow("stored, page turned, No") << "guardado"
                                                 << "girar"
                                                 << "cerrar" << no << false;
        QTest::newRow("stored, marked 200 dpi, Yes") << "guardado"
                                                     << "ajustar_res"
                                                     << "Cancelar" << yes << true;
        // The text ends up as it was, so no question is expected: what counts is whether the
        // content differs from the stored one, not whether a key was pressed.
        QTest::newRow("stored, number typed and put back") << "guardado"
                                                           << "numero de vuelta"
                                                           << "Cancelar" << -1 << true;
        // Typed data alone are worth a question, even in a document with no pages.
        QTest::newRow("no pages, number typed, No") << "vacio"
                                                    << "numero"
                                                    << "Escape" << no << false;
        QTest::newRow("no pages, nothing typed") << "vacio"
                                                 << ""
                                                 << "Escape" << -1 << true;
    }

    void discardAsks()
    {
        QFETCH(QString, document);
        QFETCH(QString, change);
        QFETCH(QString, leave);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        const TPaginaImagen page = test::monoPage({80, 120}, {0, 0, 10, 10});
        if (document == QLatin1String("guardado")) {
            const qint64 id = catalogue_.addImage(QStringLiteral("G-1"), {page});
            record().inicializo();
            QVERIFY(record().cargar_de_base(id));
            openEditor();
        } else {
            openNew(document == QLatin1String("nuevo") ? std::vector{page}
                                                       : std::vector<TPaginaImagen>{});
        }
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        auto* numero = child<QLineEdit>("numero");
        // Matches both "numero" and "numero de vuelta". The second also presses Backspace, which
        // removes the 7 just typed.
        if (change.startsWith(QLatin1String("numero"))) {
            numero->setFocus();
            QTest::keyClicks(numero, QStringLiteral("7"));
            if (change.endsWith(QLatin1String("de vuelta"))) {
                QTest::keyClick(numero, Qt::Key_Backspace);
            }
        } else if (change == QLatin1String("obs")) {
            child<QPlainTextEdit>("obs")->setFocus();
            QTest::keyClicks(child<QPlainTextEdit>("obs"), QStringLiteral("nota"));
        } else if (change == QLatin1String("girar")) {
            click("SpeedButton3");
        } else if (change == QLatin1String("ajustar_res")) {
            click("ajustar_res");
        }
        // An answer is prepared only in rows that expect a question. The others rely on the
        // comparison of questions below being empty.
        if (answer >= 0) {
            notes_->answer(Notifier::Button(answer));
        }
        if (leave == QLatin1String("Cancelar")) {
            click("BitBtn2");
        } else if (leave == QLatin1String("Escape")) {
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        } else {
            // Closes through the window's native handle, the way the title bar does, so that the
            // request reaches the editor as a close event and not as a button press.
            form_->windowHandle()->close();
        }
        QCOMPARE(notes_->texts(Kind::Question),
                 answer >= 0 ? QStringList{QStringLiteral("¿Descartar el documento sin guardar?")}
                             : QStringList{});
        QCOMPARE(form_->isVisible(), !closes);
        // The result is Rejected in every row, also while the editor is still open, because a
        // dialog's result starts at that value. Whether it closed is told by its visibility above.
        QCOMPARE(form_->result(), int(QDialog::Rejected));
        // Leaving must not store anything: the stored document stays the only one, and new pages
        // leave the catalogue empty.
        QCOMPARE(documents(),
                 document == QLatin1String("guardado") ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A document customs numbered and answered opens to be looked at: "Guardar", the page tools
    // and the data are off and the window says so; one customs has not answered stays open to
    // changes, as do the others.
    void numberedOpensReadOnly_data()
    {
        QTest::addColumn<QString>("numeroImg");
        QTest::addColumn<QString>("recibido");
        QTest::addColumn<bool>("soloLectura");
        QTest::newRow("pending") << ""
                                 << "" << false;
        // The number alone is not enough to lock the document. It becomes read-only in the next
        // row, where the answer's time is set as well.
        QTest::newRow("numbered, no answer") << "24001IMG000123A"
                                             << "" << false;
        QTest::newRow("numbered and answered") << "24001IMG000123A"
                                               << "20240301101500" << true;
    }

    void numberedOpensReadOnly()
    {
        QFETCH(QString, numeroImg);
        QFETCH(QString, recibido);
        QFETCH(bool, soloLectura);
        // Two pages are needed: lookAt presses Delete on one of them, and with a single page the
        // deletion would be refused anyway.
        const qint64 id =
            catalogue_.addImage(QStringLiteral("N-1"), {test::monoPage({80, 120}, {0, 0, 10, 10}),
                                                        test::monoPage({80, 120}, {0, 0, 30, 30})});
        // A row without an answer writes 19000101 into Recibido, and the editor has to read that
        // as no answer yet.
        catalogue_.exec(
            QStringLiteral("update SCAN0002 set numero_img='%1', Recibido='%2' "
                           "where id=%3")
                .arg(numeroImg, recibido.isEmpty() ? QStringLiteral("19000101") : recibido)
                .arg(id));
        QWidget window;
        // The window owns the commands as their parent and deletes them when it goes out of scope.
        auto* commands =
            new EditorCommands(catalogue_.session().document(), catalogue_.session().references(),
                               catalogue_.session().customs(), &window);
        int runs = 0;
        // The runner takes the place of the dialog's modal loop. The checks run inside it because
        // the editor is at hand only during this call. The cast to a reference throws if the
        // dialog is of another kind.
        commands->setDialogRunner([&](QDialog& dialog) {
            ++runs;
            lookAt(dynamic_cast<Timageform&>(dialog), soloLectura);
            return int(QDialog::Rejected);
        });
        QVERIFY(!commands->modificar(id));
        // All of lookAt's checks live in the runner, so without this count the case would pass if
        // no editor were opened.
        QCOMPARE(runs, 1);
        // In rows open to changes lookAt leaves typed text behind, but the runner returns without
        // closing the editor, so no question about discarding is due there either.
        QCOMPARE(notes_->texts(Kind::Question), QStringList());
        QCOMPARE(notes_->errors(), QStringList());
    }

    // Tab goes from the pages through the tools to the data and the buttons.
    void tabOrder()
    {
        openNew({test::monoPage({20, 20}, {0, 0, 2, 2})});
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        strip()->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // The limit of 30 ends the loop if Tab gets stuck or goes round without reaching the last
        // button. The expected path has 23 stops.
        while (visited.size() < 30 && visited.last() != QStringLiteral("BitBtn2")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        // The path runs through "obs", a multi-line field, so Tab must leave that field and not
        // type a tab into it.
        const QStringList expected =
            QStringLiteral(
                "paginas imagen SpeedButton4 SpeedButton7 btnOtraPag eliminar "
                "SpeedButton2 SpeedButton3 SpeedButton1 SpeedButton6 SpeedButton8 "
                "enderezar ajustar_res tipo_doc cod_doc numero fecha paises obs declarantes md5 "
                "btnGuardar BitBtn2")
                .split(QLatin1Char(' '));
        QCOMPARE(visited, expected);
    }

    // Thumbnails are made only for the pages the strip shows, and only those pages and the one
    // shown are decoded.
    void thumbnailsMadeAsTheyShow()
    {
        std::vector<TPaginaImagen> pages(300, test::monoPage({200, 280}, {0, 0, 20, 20}));
        record().inicializo();
        for (const TPaginaImagen& page : pages) {
            record().Paginas.add(page);
        }
        // A stored document: the editor does not read it.
        record().id = 7;
        // The counter is a running total, so the case works with differences from this point on.
        const qint64 decodes = TPaginaImagen::decodeCount();
        openEditor();
        // Opening decodes the page shown and no other, although the record holds 300.
        QCOMPARE(TPaginaImagen::decodeCount() - decodes, qint64{1});
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // Thumbnails are made while events are processed, so the check is repeated until the first
        // ones are there.
        QTRY_VERIFY(form_->strip().thumbnailsMade() > 0);
        QVERIFY(form_->strip().thumbnailsMade() < 50);
        // Each thumbnail costs one decoding, on top of the one for the page shown: 12 thumbnails
        // would mean 13.
        QCOMPARE(TPaginaImagen::decodeCount() - decodes,
                 qint64{1} + form_->strip().thumbnailsMade());
        strip()->scrollToBottom();
        QTRY_VERIFY(!strip()->model()->index(299, 0).data(Qt::DecorationRole).isNull());
    }

    // A scan's one-pixel strokes stay visible in its thumbnail, one dark run each.
    void thumbnailKeepsThinStrokes()
    {
        QImage gray(800, 1100, QImage::Format_Grayscale8);
        gray.fill(255);
        const int lines = 19;
        for (int n = 0; n < lines; ++n) {
            // The strokes are about 40 pixels apart, and n % 4 shifts them by 0 to 3 more: 40, 81,
            // 122, 163, 200 and so on to 762, inside the 800 of the width. The shift varies where
            // strokes fall when the page is scaled down, so none survives just by sitting on a
            // sampled column.
            const int x = 40 + n * 40 + n % 4;
            for (int y = 0; y < gray.height(); ++y) {
                gray.setPixel(x, y, 0);
            }
        }
        TPaginaImagen page;
        page.setImage(normalizeRaster(gray.convertToFormat(QImage::Format_Mono)));
        page.Params.DpiX = page.Params.DpiY = 200;
        openNew({page});
        const QImage thumbnail =
            strip()->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
        QVERIFY(!thumbnail.isNull());
        int runs = 0;
        bool dark = false;
        for (int x = 1; x < thumbnail.width() - 1; ++x) { // inside the sheet's edge
            // Scaling down turns a thin black stroke into a light gray one, so anything below 250
            // counts as dark and not only black.
            const bool now = qGray(thumbnail.pixel(x, thumbnail.height() / 2)) < 250;
            // Counts a run where a light column is followed by a dark one. Light, dark, dark,
            // light, dark gives 2. Two strokes that merged or one that vanished would change the
            // total of 19.
            runs += now && !dark ? 1 : 0;
            dark = now;
        }
        QCOMPARE(runs, lines);
    }

    void controlsAreNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QString>("hint");
        // Buttons that carry their own text have no hint, so the empty text is the value expected
        // here and in the next row.
        QTest::newRow("btnGuardar") << "btnGuardar"
                                    << "Guardar"
                                    << "";
        QTest::newRow("BitBtn2") << "BitBtn2"
                                 << "Cancelar"
                                 << "";
        QTest::newRow("SpeedButton4") << "SpeedButton4"
                                      << "Ajustar a Pantalla"
                                      << "Ajustar a Pantalla";
        QTest::newRow("SpeedButton7") << "SpeedButton7"
                                      << "Ajustar al Ancho"
                                      << "Ajustar al Ancho";
        // The name read to people using assistive tools and the hint shown on hover are separate
        // texts and differ here, so each has its own column.
        QTest::newRow("btnOtraPag") << "btnOtraPag"
                                    << "Agregar página"
                                    << "Agregar Nueva Pagina";
        QTest::newRow("eliminar") << "eliminar"
                                  << "Eliminar página"
                                  << "Eliminar Pagina";
        QTest::newRow("ajustar_res") << "ajustar_res"
                                     << "Ajustar a 200 dpi"
                                     << "Ajustar a 200 dpi";
        QTest::newRow("SpeedButton2") << "SpeedButton2"
                                      << "Girar 90 a la Izquierda"
                                      << "Girar 90 a la Izquierda";
        QTest::newRow("SpeedButton3") << "SpeedButton3"
                                      << "Girar 90 a la Derecha"
                                      << "Girar 90 a la Derecha";
        QTest::newRow("SpeedButton1") << "SpeedButton1"
                                      << "Ajustar el ancho"
                                      << "Ajustar el ancho";
        QTest::newRow("SpeedButton6") << "SpeedButton6"
                                      << "Colores a Escala de Grises"
                                      << "Colores a Escala de Grises";
        QTest::newRow("SpeedButton8") << "SpeedButton8"
                                      << "Colores a Blanco y Negro"
                                      << "Colores a Blanco y Negro";
        QTest::newRow("enderezar") << "enderezar"
                                   << "Enderezar las paginas seleccionadas"
                                   << "Enderezar las paginas seleccionadas";
    }

    // Every tool is named, hinted and reached with the keyboard.
    void controlsAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, accessible);
        QFETCH(QString, hint);
        openNew({test::monoPage({20, 20}, {0, 0, 2, 2})});
        QCOMPARE(form_->objectName(), QStringLiteral("imageform"));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Imagen"));
        auto* button = child<QAbstractButton>(qPrintable(name));
        QCOMPARE(button->accessibleName(), accessible);
        QCOMPARE(button->toolTip(), hint);
        // The focus policy is a set of flags. Testing the Tab bit also accepts policies that allow
        // a click as well.
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        // lookAt relies on this when it presses Return in a field: the key goes to the default
        // button.
        QVERIFY(form_->btnGuardar()->isDefault());
    }
};

QTEST_MAIN(TestImageForm)
#include "test_image_form.moc"
