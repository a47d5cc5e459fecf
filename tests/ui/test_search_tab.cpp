// The "Busqueda" tab over a real catalogue and the shipped reference lists, once per engine.
#include "catalogue/configuration.h"
#include "catalogue/document_texts.h"
#include "data/imp_query.h"
#include "support/mono_page.h"
#include "support/statements.h"
#include "support/window_fixture.h"
#include "ui/editor/editor_commands.h"
#include "ui/images/image_list_view.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"
#include "ui/search/search_tab.h"
#include "window_controls.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

// id, tipo, numero, fecha, pais: ids grow with the dates, so newest first is id order reversed.
const struct {
    int id;
    // Code 2 is the bill of lading in one channel's table and 20 in the RADE channel's, after the
    // change init() makes. The same type name therefore finds ids 5 and 2 on one channel and id 4
    // on the other.
    int tipo;
    // Pasted between quotes into the insert of init(), so an apostrophe is written doubled here:
    // D''12 is stored and shown as D'12.
    const char* numero;
    const char* fecha;
    int pais;
} kImages[] = {
    {1, 1, "FA-100", "20240110", 858}, {2, 2, "BL-200", "20240111", 32},
    {3, 1, "FA-120", "20240112", 76},  {4, 20, "BL-120", "20240113", 858},
    {5, 2, "FA-150", "20240114", 858}, {6, 99, "D''12", "20240115", 76},
};

// Document numbers written one after another with a blank between them.
QStringList numbers(const char* spaced)
{
    // Skipping empty parts makes "" an empty list; without it the rows that find nothing would
    // expect one empty number.
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Keeps the model's row order, so a comparison with numbers() checks the sorting of the results as
// well as which documents were found.
QStringList shownNumbers(const ImageListView& list)
{
    QStringList numbers;
    for (const ImageListRow& row : list.listModel()->rows()) {
        numbers << row.numero;
    }
    return numbers;
}

} // namespace

// Drives the search tab in two settings. Most cases use tab_, a tab standing alone that init()
// builds and fills over six known documents. The cases about opening or deleting a found document
// call searchInTheWindow(), which builds a main window and uses that window's own tab. Both work
// on the one session of the fixture, so documents added to the catalogue before a search are seen
// by either tab.
class TestSearchTab : public QObject {
    Q_OBJECT

    test::WindowFixture fixture_;
    // Built on objects of the fixture's session, so cleanup() releases it before closing the
    // catalogue.
    std::unique_ptr<SearchTab> tab_;
    QString folderNumberFilter_;
    // The main window with its search tab shown, and the numbers its editor was opened on.
    std::unique_ptr<TPrincipal> principal_;
    // Gets one entry each time the editor would have been shown, which lets a case tell an editor
    // opened once from one opened twice or not at all.
    QStringList edited_;

    // The main window on the "Busqueda" tab after a search for `numero`, its editor's modal run
    // replaced by a note of the document it shows.
    ImageListView* searchInTheWindow(const QString& numero)
    {
        principal_ = abrirPrincipal(fixture_.session(), false);
        fixture_.notes().clear(); // what the first start says about its working folders
        // The number is taken from the session's record at the moment the editor would appear, so
        // it proves which document was loaded and not merely which row was selected.
        principal_->editorCommands().setDialogRunner([this](QDialog&) {
            edited_ << fixture_.image().numero;
            return static_cast<int>(QDialog::Rejected);
        });
        principal_->show();
        principal_->activateWindow();
        // Key events go to the right widget only in an active window. The failure is passed on as
        // null, and the callers check it, because QVERIFY returns no value and cannot be used in a
        // function that has to return one.
        if (!QTest::qWaitForWindowActive(principal_.get())) {
            return nullptr;
        }
        auto* tabs = test::control<QTabWidget>(*principal_, QStringLiteral("PageControl1"));
        // The tab has to be the current one before its field can take the focus, as a hidden
        // widget does not get it.
        tabs->setCurrentWidget(&principal_->busqueda());
        auto* field = test::control<QLineEdit>(principal_->busqueda(), QStringLiteral("numero"));
        field->setFocus();
        QTest::keyClicks(field, numero);
        QTest::keyClick(field, Qt::Key_Return);
        return principal_->busqueda().results();
    }

    // Clicks the list's row `row`, which makes it the selected and the current one.
    static void clickRow(ImageListView* list, int row)
    {
        // The position comes from the row's own rectangle in viewport coordinates, so the click
        // does not depend on fonts or row heights. The row must exist and be scrolled into view.
        const QModelIndex index = list->model()->index(row, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }

    // The list's popup menu, opened as the Menu key opens it.
    static QMenu* popupMenu(ImageListView* list)
    {
        // The event says it comes from the keyboard, so the list handles it as a request for its
        // current row and no right click is needed. The caller has to select a row first.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                list->mapToGlobal(QPoint(4, 4)));
        // Delivered directly, without waiting for the event loop. The menu may still become
        // visible a little later, which is why the callers wait for it.
        QApplication::sendEvent(list, &event);
        return list->findChild<QMenu*>(QStringLiteral("PopupMenu2"));
    }

    template <typename T> T* child(const char* name)
    {
        return test::control<T>(*tab_, QString::fromLatin1(name));
    }

    // An empty text picks item 0, the "all" item, so a table row can leave a criterion open. Any
    // other text must be in the list: findText gives -1 when it is not, and the case fails naming
    // the text.
    void choose(const char* combo, const QString& text)
    {
        auto* box = child<QComboBox>(combo);
        const int at = text.isEmpty() ? 0 : box->findText(text);
        QVERIFY2(at >= 0, qPrintable(text));
        box->setCurrentIndex(at);
    }

private slots:
    void initTestCase() { QVERIFY2(fixture_.start(), qPrintable(fixture_.error())); }

    void init()
    {
        // Moves the bill of lading from code 2 to 20 in the reference data of one channel. Without
        // a difference between the channels' tables, a search that looked in the wrong one would
        // still find the right documents.
        QVERIFY(fixture_.open([](DBConn& reference) {
            // The RADE channel gives the bill of lading another code.
            test::exec(reference, QStringLiteral("update DUA00175 set codigo=20 where codigo=2"));
        }));
        for (const auto& image : kImages) {
            // The number and the date are filled in by one arg() call with two texts, so they take
            // %3 and %4 in the same pass and the country is left with %5. The ids are given
            // explicitly, because the expected order of the results relies on them.
            fixture_.exec(
                QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais) "
                               "values (%1,0,%2,'%3','','%4',%5)")
                    .arg(image.id)
                    .arg(image.tipo)
                    .arg(QString::fromLatin1(image.numero), QString::fromLatin1(image.fecha))
                    .arg(image.pais));
        }
        folderNumberFilter_.clear();
        // The last argument is called when the tab needs the folder tab's filter, so a case can
        // change folderNumberFilter_ after the tab exists and still have it count.
        tab_ = std::make_unique<SearchTab>(
            fixture_.session().catalogue(), fixture_.session().document(),
            fixture_.session().references(), false, [this] { return folderNumberFilter_; });
        edited_.clear();
        tab_->fillLists();
    }

    void cleanup()
    {
        // The window and the tab go first because they were built on the session that close()
        // ends.
        principal_.reset();
        tab_.reset();
        fixture_.close();
    }

    void listsStartWithTheirAllItem_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("listed");
        QTest::newRow("tipo_doc") << "tipo_doc"
                                  << "-- Todos los Documentos --"
                                  << "Factura comercial";
        QTest::newRow("paises") << "paises"
                                << "-- Todos los Paises --"
                                << "Uruguay";
    }

    void listsStartWithTheirAllItem()
    {
        QFETCH(QString, combo);
        QFETCH(QString, first);
        QFETCH(QString, listed);
        auto* box = child<QComboBox>(qPrintable(combo));
        QCOMPARE(box->itemText(0), first);
        QCOMPARE(box->currentIndex(), 0);
        // Greater than 0 covers two things: the text is in the list, since a missing one gives -1,
        // and it is not the "all" item at 0.
        QVERIFY(box->findText(listed) > 0);
        QCOMPARE(box->findText(first), 0); // once, even when filled again
        tab_->fillLists();
        // The expected count is the reference list plus the "all" item. A second fill that
        // appended to the first would give nearly twice as many.
        QCOMPARE(box->count(),
                 combo == QLatin1String("tipo_doc")
                     ? fixture_.session().references().searchTypes.size() + 1
                     : qsizetype(fixture_.session().references().searchCountries.size()) + 1);
    }

    void search_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("pais");
        QTest::addColumn<QString>("folderFilter");
        QTest::addColumn<int>("rade");
        QTest::addColumn<QStringList>("found");
        // An empty type or country is the list's "all" item.
        const auto row = [](const char* name, const char* tipo, const char* numero,
                            const char* pais, const char* folderFilter, const char* found,
                            int rade = 0, const char* fecha = "") {
            // The values must be streamed in the order of the columns above, which is not the
            // order of this helper's parameters: the date comes last there, so that most rows can
            // omit it.
            QTest::newRow(name) << QString::fromUtf8(tipo) << QString::fromUtf8(numero)
                                << QString::fromUtf8(fecha) << QString::fromUtf8(pais)
                                << QString::fromUtf8(folderFilter) << rade << numbers(found);
        };
        // Ids 6 down to 1, which is also the order from the newest date to the oldest.
        const char* all = "D'12 FA-150 BL-120 FA-120 BL-200 FA-100";
        row("everything, newest first", "", "", "", "", all);
        // 1 January 2030 is the date of none of the documents, so a search that used it would come
        // back empty.
        row("a date does not narrow", "", "", "", "", all, 0, "01012030");
        row("type", "Factura comercial", "", "", "", "FA-120 FA-100");
        // Searched with channel 0, where the name stands for code 2: FA-150 and BL-200 have it
        // whatever their numbers suggest. With channel 1 in the next row it stands for 20, which
        // only BL-120 has.
        row("type of the channel", "Conocimiento de embarque", "", "", "", "FA-150 BL-200");
        row("type of the RADE channel", "Conocimiento de embarque", "", "", "", "BL-120", 1);
        row("country", "", "", "Uruguay", "", "FA-150 BL-120 FA-100");
        row("type and country", "Factura comercial", "", "Uruguay", "", "FA-100");
        // The number is looked for anywhere in the document's number and not just at its start:
        // "12" is in D'12, BL-120 and FA-120.
        row("number", "", "12", "", "", "D'12 BL-120 FA-120");
        row("number with an apostrophe", "", "D'1", "", "", "D'12");
        row("folder tab's number filter", "", "", "", "FA", "FA-150 FA-120 FA-100");
        // Both filters must hold. BL-120 has the "12" but not the "FA", FA-150 has the "FA" but
        // not the "12", and FA-120 is left.
        row("both numbers", "", "12", "", "FA", "FA-120");
        row("nothing found", "", "ZZ", "", "", "");
        // Typed as it is: no wildcard of the engine's.
        row("underscore", "", "F_", "", "", "");
        // Taken as a wildcard, a percent sign would match all six documents; taken as typed it
        // matches none.
        row("percent", "", "%", "", "", "");
        row("folder tab's underscore", "", "", "", "_", "");
    }

    void search()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(QString, fecha);
        QFETCH(QString, pais);
        QFETCH(QString, folderFilter);
        QFETCH(int, rade);
        QFETCH(QStringList, found);
        // init() has already filled the lists by now. The two bill of lading rows can both hold
        // only if the type's code is worked out for the channel after that moment.
        fixture_.session().catalogue().configuration.rade = rade;
        folderNumberFilter_ = folderFilter;
        choose("tipo_doc", tipo);
        choose("paises", pais);
        QTest::keyClicks(child<QLineEdit>("numero"), numero);
        QTest::keyClicks(child<QLineEdit>("fecha"), fecha);
        QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(shownNumbers(*tab_->results()), found);
        // An apostrophe that broke the statement would be reported here, even in a row where an
        // empty result looks right.
        QCOMPARE(fixture_.notes().errors(), QStringList());
    }

    // "Texto" keeps the documents whose text holds every word, with the other criteria.
    void searchByText_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QStringList>("found");
        // The word is typed without its accent and in capitals, and still finds "exportación" in
        // document 1 and "EXPORTACIÓN" in document 2. Document 3 says "importación", which is
        // another word.
        QTest::newRow("one word, accent and case ignored") << "EXPORTACION"
                                                           << ""
                                                           << "" << numbers("BL-200 FA-100");
        QTest::newRow("all words") << "exportación montevideo"
                                   << ""
                                   << "" << numbers("FA-100");
        QTest::newRow("with the type") << "exportación"
                                       << "Conocimiento de embarque"
                                       << "" << numbers("BL-200");
        QTest::newRow("with the number") << "exportación"
                                         << ""
                                         << "FA" << numbers("FA-100");
        // "exportación" alone would find two documents, but "aduana" is in none of the texts, and
        // one missing word is enough to leave a document out.
        QTest::newRow("no document") << "exportación aduana"
                                     << ""
                                     << "" << QStringList();
        // Read as a query this would find documents 1 and 2. Read as plain words it asks for "or"
        // too, which neither text contains, so nothing is found.
        QTest::newRow("query syntax is words") << "\"montevideo\" OR buenos*"
                                               << ""
                                               << "" << QStringList();
    }

    void searchByText()
    {
        QFETCH(QString, texto);
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(QStringList, found);
        // Gives a text to documents 1 to 3. The other three have none stored, so a search by text
        // cannot find them.
        TImpQuery cons(fixture_.catalogue());
        guardarTexto(cons, 1, QStringLiteral("Factura de exportación, Montevideo"));
        guardarTexto(cons, 2, QStringLiteral("Bill of lading — EXPORTACIÓN desde Buenos Aires"));
        guardarTexto(cons, 3, QStringLiteral("Factura de importación"));
        auto* field = child<QLineEdit>("texto");
        QCOMPARE(field->accessibleName(), QStringLiteral("Texto"));
        choose("tipo_doc", tipo);
        QTest::keyClicks(child<QLineEdit>("numero"), numero);
        field->setFocus();
        field->insert(texto); // typed or pasted: keyClicks has no keys for accented letters
        QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(shownNumbers(*tab_->results()), found);
        QCOMPARE(fixture_.notes().errors(), QStringList());
    }

    // A text with no word would find everything: refused, saying why, the results kept.
    void aTextWithNoWordIsRefused()
    {
        TImpQuery cons(fixture_.catalogue());
        guardarTexto(cons, 1, QStringLiteral("Factura de exportación, Montevideo"));
        auto* field = child<QLineEdit>("texto");
        field->setFocus();
        // A search that does find something comes first, so that there are results on show for the
        // refusal to leave in place.
        field->insert(QStringLiteral("exportación"));
        QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(shownNumbers(*tab_->results()), numbers("FA-100"));
        field->clear();
        // Not blank, yet it holds no letter or digit, so a check for an empty field would let it
        // through.
        field->insert(QStringLiteral("¿ … !"));
        QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(fixture_.notes().errors(),
                 QStringList{QStringLiteral("El texto a buscar no tiene ninguna palabra: escriba "
                                            "al menos una letra o un número")});
        QCOMPARE(shownNumbers(*tab_->results()), numbers("FA-100"));
    }

    void enterSearchesAndShowsCountryNames()
    {
        tab_->show();
        tab_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tab_.get()));
        auto* numero = child<QLineEdit>("numero");
        numero->setFocus();
        QTest::keyClicks(numero, QStringLiteral("BL"));
        QTest::keyClick(numero, Qt::Key_Return);
        QCOMPARE(shownNumbers(*tab_->results()), (numbers("BL-120 BL-200")));
        // Results run from the newest, so the last row is BL-200, whose country code 32 must be
        // shown as a name.
        QCOMPARE(tab_->results()->listModel()->rows().back().pais, QStringLiteral("Argentina"));
    }

    // Alt and the underlined letter reach each criterion; Alt+B searches.
    void mnemonicsReachTheCriteria()
    {
        tab_->show();
        tab_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tab_.get()));
        const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_T, "tipo_doc"},
                                                        {Qt::Key_N, "numero"},
                                                        {Qt::Key_F, "fecha"},
                                                        {Qt::Key_P, "paises"},
                                                        {Qt::Key_X, "texto"}};
        for (const auto& [key, name] : keys) {
            QTest::keyClick(tab_.get(), key, Qt::AltModifier);
            // Retried through the event loop, as the focus may not have moved when the key event
            // returns.
            QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>(name));
        }
        // The loop above ended on "texto", so the focus is brought back to the number before
        // typing.
        QTest::keyClick(tab_.get(), Qt::Key_N, Qt::AltModifier);
        QTest::keyClicks(child<QLineEdit>("numero"), QStringLiteral("BL"));
        QTest::keyClick(tab_.get(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(shownNumbers(*tab_->results()), (numbers("BL-120 BL-200")));
    }

    // The tab says how many documents the search found.
    void countShown_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("shown");
        QTest::newRow("every one") << ""
                                   << "Se encontraron 6 documentos";
        // "FA-1" is in FA-100, FA-120 and FA-150. The rows cover the plural, the singular and the
        // sentence for nothing found, which are worded differently.
        QTest::newRow("some") << "FA-1"
                              << "Se encontraron 3 documentos";
        QTest::newRow("one") << "BL-200"
                             << "Se encontró 1 documento";
        QTest::newRow("none") << "ZZ"
                              << "No se encontró ningún documento";
    }

    void countShown()
    {
        QFETCH(QString, numero);
        QFETCH(QString, shown);
        auto* encontrados = child<QLabel>("encontrados");
        QCOMPARE(encontrados->text(), QString()); // nothing searched yet
        QTest::keyClicks(child<QLineEdit>("numero"), numero);
        QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
        QCOMPARE(encontrados->text(), shown);
    }

    // A found document opens in the editor as a listed one does, by each way a list offers.
    void foundRowOpensTheEditor_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("double click") << "double click";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("popup menu") << "popup menu";
        QTest::newRow("Propiedades") << "Propiedades";
    }

    void foundRowOpensTheEditor()
    {
        QFETCH(QString, way);
        // Both numbers contain "FA-90", which none of the documents from init() do, so the search
        // lists exactly these two with the later one first.
        fixture_.addImage(QStringLiteral("FA-901"), {test::monoPage({400, 500}, {40, 40, 90, 20})});
        fixture_.addImage(QStringLiteral("FA-902"), {test::monoPage({400, 500}, {40, 40, 90, 20})});
        ImageListView* list = searchInTheWindow(QStringLiteral("FA-90"));
        QVERIFY(list);
        QCOMPARE(shownNumbers(*list), (numbers("FA-902 FA-901")));
        // Row 1 is FA-901. Taking the second row means that a command which just opened the first
        // result would be noticed.
        clickRow(list, 1);
        // Enter must reach the list and not the number field, where the same key starts a search.
        QVERIFY(list->hasFocus());
        if (way == QLatin1String("double click")) {
            const QModelIndex index = list->model()->index(1, 0);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualRect(index).center());
        } else if (way == QLatin1String("Enter")) {
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QMenu* menu = popupMenu(list);
            QVERIFY(menu);
            QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
            // "Propiedades" is fetched by its object name, while the plain popup way takes the
            // menu's default action, the one shown in bold.
            QAction* command = way == QLatin1String("Propiedades")
                                   ? menu->findChild<QAction*>(QStringLiteral("Propiedades1"))
                                   : menu->defaultAction();
            QVERIFY(command && command->isEnabled());
            // The menu is hidden before the command runs, so no popup is open when the editor
            // would be shown.
            menu->hide();
            command->trigger();
        }
        QCOMPARE(fixture_.notes().errors(), QStringList());
        QCOMPARE(edited_, QStringList{QStringLiteral("FA-901")});
        // Enter opened the document: it did not search again.
        QCOMPARE(shownNumbers(*list), (numbers("FA-902 FA-901")));
        QCOMPARE(list->selectedIds().size(), std::size_t{1});
        QCOMPARE(fixture_.notes().errors(), QStringList());
    }

    // The popup offers the list's commands as Carpetas offers them on the search results.
    void foundRowsHaveTheListCommands()
    {
        // "FA-1" lists ids 5, 3 and 1, so row 0, clicked below, is document 5, the one the last
        // part deletes.
        ImageListView* list = searchInTheWindow(QStringLiteral("FA-1"));
        QVERIFY(list);
        QCOMPARE(shownNumbers(*list), (numbers("FA-150 FA-120 FA-100")));
        clickRow(list, 0);
        QMenu* menu = popupMenu(list);
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QStringList offered;
        for (const QAction* action : menu->actions()) {
            // Hidden actions and separators are passed over; a disabled command still counts as
            // offered. The order is compared too.
            if (action->isVisible() && !action->isSeparator()) {
                offered << action->objectName();
            }
        }
        menu->hide();
        QCOMPARE(offered, (QStringList{QStringLiteral("Modificar1"), QStringLiteral("Propiedades1"),
                                       QStringLiteral("N4"), QStringLiteral("Guardarcomo1"),
                                       QStringLiteral("N3")}));
        // "Eliminar" by its key asks, deletes the document and lists the rest.
        fixture_.notes().answer(Notifier::Button::Ok);
        QTest::keyClick(list, Qt::Key_Delete);
        // The answer queued above has been used up, which proves that the question was really
        // asked before the document went.
        QCOMPARE(fixture_.notes().unanswered(), 0);
        QCOMPARE(fixture_.scalar(QStringLiteral("select count(*) from SCAN0002 where id=5")),
                 QStringLiteral("0"));
        QCOMPARE(shownNumbers(*list), (numbers("FA-120 FA-100")));
        // The count has to follow the deletion: three were found and one is gone.
        QCOMPARE(
            test::control<QLabel>(principal_->busqueda(), QStringLiteral("encontrados"))->text(),
            QStringLiteral("Se encontraron 2 documentos"));
        QCOMPARE(fixture_.notes().errors(), QStringList());
    }

    void dateField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        // Eight digits are read as day, month and year: 15, 03, 2024.
        QTest::newRow("whole") << "15032024" << QDate(2024, 3, 15);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("incomplete") << "1503" << QDate();
        // 31 February has all its digits but is no date, so it gives the same null date as an
        // empty or unfinished field.
        QTest::newRow("no such day") << "31022024" << QDate();
        // The two letters are dropped as they are typed and leave 15032024, the same date as the
        // first row.
        QTest::newRow("letters are not taken") << "15a03b2024" << QDate(2024, 3, 15);
    }

    void dateField()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QTest::keyClicks(child<QLineEdit>("fecha"), typed);
        QCOMPARE(tab_->searchDate(), date);
    }

    void numberTakesTwentyCharacters()
    {
        auto* numero = child<QLineEdit>("numero");
        // Twenty-five characters are typed: ten digits and the letters A to O. The field stops
        // taking them after twenty, at the J.
        QTest::keyClicks(numero, QStringLiteral("1234567890ABCDEFGHIJKLMNO"));
        QCOMPARE(numero->text(), QStringLiteral("1234567890ABCDEFGHIJ"));
    }
};

QTEST_MAIN(TestSearchTab)
#include "test_search_tab.moc"
