// The "Carpetas" tab on a real catalogue: the tree, the filters, the list's sorting, filing by
// drag and drop, and the tree's folder commands.
#include "catalogue/folder_contents.h"
#include "catalogue/folders.h"
#include "support/tree_outline.h"
#include "support/window_fixture.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/folders/folder_commands.h"
#include "ui/folders/folder_name_dialog.h"
#include "ui/folders/folder_tree_model.h"
#include "ui/folders/folder_tree_view.h"
#include "ui/images/image_list_view.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;
using tramidoc::test::outline;

namespace {

// The shown texts of one column from top to bottom, so a single comparison checks both which rows
// are there and their order.
QStringList column(const QAbstractItemModel& model, int column = ImageListModel::Numero)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        out << model.index(r, column).data().toString();
    }
    return out;
}

// Splits at blanks: "B-7 120 A-12" gives three items. Empty text needs its own answer, as
// QString::split() would make a list with one empty string of it, which does not equal the empty
// list of a model without rows.
QStringList split(const char* items)
{
    const QString text = QString::fromUtf8(items);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
}

} // namespace

// The helpers act on the widgets as a person would, with clicks, keys, drops and popup commands.
// The cases then compare three things that must agree: the tree model, the rows of the list, and
// what the database holds, asked through count() and filed(). The list keeps showing the folder it
// was loaded from while the tree's selection moves on, and many cases turn on that difference.
class TestCarpetasTab : public QObject {
    Q_OBJECT

    // One session for the suite; each case starts from the rows init() leaves.
    test::WindowFixture fixture_;
    ProgramSession* session_ = nullptr;           // the fixture's
    test::RecordingNotifier* notifier_ = nullptr; // the fixture's, made anew for each case
    std::unique_ptr<CarpetasTab> tab_;
    // Watches the tab's tree model during the case and reports a broken model rule as a test
    // failure.
    std::unique_ptr<QAbstractItemModelTester> tester_;
    // The ids init() gets for its folders: Zeta holds Hija, Hija holds Nieta, and Alfa stands
    // beside Zeta. They are given out anew for each case, so they are not constants.
    int zeta_ = 0;
    int alfa_ = 0;
    int hija_ = 0;
    int nieta_ = 0;

    void exec(const QString& statement) const { fixture_.exec(statement); }

    [[nodiscard]] int count(const QString& statement) const
    {
        return fixture_.scalar(statement).toInt();
    }

    // Puts the row straight into the table, with no picture stored for it. The date is plain text
    // in year, month, day order and is not checked, which lets init() store a malformed one.
    void addImage(int id, const QString& numero, const QString& numeroImg, const QString& fecha)
    {
        // After the id, the three texts go in with a single arg() call, so a "%" with a digit
        // inside one of them is not taken for the place of the next.
        exec(QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais,"
                            "declarante,Enviado,Recibido,Importe) values (%1,0,1,'%2','%3','%4',"
                            "858,0,'19000101','19000101',0)")
                 .arg(id)
                 .arg(numero, numeroImg, fecha));
    }

    [[nodiscard]] bool filed(int image, int folder)
    {
        // Asks the catalogue and not the list, so a case sees whether a move was stored and not
        // just shown.
        return session_->catalogue().folderContents.isFiled(image, folder);
    }

    [[nodiscard]] FolderTreeView* tree() const { return tab_->tree(); }
    [[nodiscard]] FolderTreeModel* treeModel() const { return tab_->tree()->folderModel(); }
    [[nodiscard]] ImageListView* list() const { return tab_->list(); }
    [[nodiscard]] QLineEdit* edtnumero() const
    {
        return tab_->findChild<QLineEdit*>(QStringLiteral("edtnumero"));
    }
    // Looked up by id at each use, since an index kept from before may not outlive a rebuild of
    // the tree. An invalid index means there is no such node, which is how eliminar() sees that a
    // folder is gone.
    [[nodiscard]] QModelIndex node(int id) const { return treeModel()->indexOf(id); }

    void clickNode(int id)
    {
        // scrollTo() also opens the parents of a nested node; without it visualRect() may be empty
        // and the click would miss. A click loads the node's list, unlike a mere change of the
        // current node.
        const QModelIndex index = node(id);
        tree()->scrollTo(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          tree()->visualRect(index).center());
    }

    // As a person opens the tree's popup: the press selects the node, the list stays.
    void rightClickNode(int id)
    {
        const QModelIndex index = node(id);
        tree()->scrollTo(index);
        QTest::mouseClick(tree()->viewport(), Qt::RightButton, {},
                          tree()->visualRect(index).center());
        // A popup left open would take the mouse and keys meant for the next step.
        if (auto* menu = tree()->findChild<QMenu*>(QStringLiteral("PopupMenu1"))) {
            menu->close();
        }
    }

    // "Eliminar" of the list's popup, or the Delete key in the list.
    void eliminarSelectedRows(bool byKey)
    {
        if (byKey) {
            list()->setFocus();
            QTest::keyClick(list(), Qt::Key_Delete);
            return;
        }
        // The event a Menu key produces, sent straight to the viewport. The popup must open
        // without blocking, since the next lines work with it while it is visible.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              list()->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list()->viewport(), &key);
        auto* menu = list()->findChild<QMenu*>(QStringLiteral("PopupMenu2"));
        QVERIFY(menu->isVisible());
        // Found by its object name and triggered directly, so the case depends neither on the
        // caption nor on the place of the entry.
        menu->findChild<QAction*>(QStringLiteral("N4"))->trigger();
        menu->close();
    }

    void clickHeader(int section)
    {
        QHeaderView* header = list()->header();
        // The middle of the section: one that starts at 100 and is 60 wide is clicked at 130. Near
        // an edge the header would take the press for a change of width.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    void selectRows(const QList<int>& rows)
    {
        // Cleared first, because the selections in the loop add to what is already selected.
        list()->clearSelection();
        for (const int row : rows) {
            list()->selectionModel()->select(list()->model()->index(row, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
        }
    }

    // Drags `mime` over the node `target` and drops it there; whether the tree took it.
    bool dropOn(const QModelIndex& target, const QMimeData& mime)
    {
        // The target must be visible, so its parents have to be expanded beforehand: a node inside
        // a closed one has no rectangle to drop on. The events go to the viewport in the order of
        // a real drag: enter, move, drop.
        QWidget* viewport = tree()->viewport();
        const QPoint at = tree()->visualRect(target).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        // Kept apart from the drop's own answer, as the cursor a person sees follows the move. A
        // refused target gives false for both, and the result is false without a warning.
        const bool accepted = move.isAccepted();
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        if (drop.isAccepted() != accepted) {
            qWarning("the drop and the move over it disagree");
            return false;
        }
        // The action must still be a move. True says that the tree took the drop, not that a row
        // changed folder: dropWithoutAShownFolderDoesNothing() gets true and nothing moves.
        return accepted && drop.dropAction() == Qt::MoveAction;
    }

    // The popup opened from the keyboard (the Menu key): whether it shows the submenu
    // "Carpetas".
    bool popupShowsCarpetas()
    {
        auto* menu = tree()->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              tree()->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(tree()->viewport(), &key);
        if (!menu->isVisible()) {
            qWarning("the popup did not open");
            return false;
        }
        // Asks the submenu's entry in the popup. The submenu itself stays invisible until someone
        // opens it, so its own isVisible() would say nothing here.
        const bool shown =
            menu->findChild<QMenu*>(QStringLiteral("Carpetas1"))->menuAction()->isVisible();
        menu->close();
        return shown;
    }

    // Runs the command without opening the popup. A command that asks for a name returns with its
    // dialog still open, for answerName() to fill in.
    void trigger(const char* action)
    {
        auto* found = tree()->findChild<QAction*>(QString::fromUtf8(action));
        QVERIFY2(found, action);
        found->trigger();
    }

    // The folder-name dialog the last command opened.
    [[nodiscard]] Tnombre_carpeta* nameDialog() const
    {
        // Null when there is none, by which modificar() sees that a command opened nothing. That
        // works because answerName() deletes its dialog, so an old one is not found.
        return tree()->findChild<Tnombre_carpeta*>(QStringLiteral("nombre_carpeta"));
    }

    void answerName(const QString& nombre)
    {
        Tnombre_carpeta* dialog = nameDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->findChild<QLineEdit*>(QStringLiteral("nombre"))->setText(nombre);
        // The click is handled before the next line. A name the dialog refuses would leave it open
        // and fail the check below.
        dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        QVERIFY(!dialog->isVisible());
        delete dialog; // closed; would otherwise go at the next event loop turn
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(fixture_.start(), qPrintable(fixture_.error()));
        QVERIFY(fixture_.openSession());
        // Stays valid for the whole suite, as the session is closed in cleanupTestCase() and not
        // between cases.
        session_ = &fixture_.session();
    }

    void cleanupTestCase() { fixture_.closeSession(); }

    void init()
    {
        // The filings go first, then the images and folders they name.
        exec(QStringLiteral("delete from SCAN0004"));
        exec(QStringLiteral("delete from SCAN0002"));
        // Keeps the system folders 1 to 5. The second condition is for folder 60 below, which is a
        // system folder too and would be left over from the case before.
        exec(QStringLiteral("delete from SCAN0003 where sistema=0 or id>5"));
        TCarpetasScann& folders = session_->catalogue().folders;
        // Zeta is made before Alfa, so a tree in order of creation would not pass for one in order
        // of name.
        zeta_ = folders.agregar_carpeta(0, QStringLiteral("Zeta")).id;
        alfa_ = folders.agregar_carpeta(0, QStringLiteral("Alfa")).id;
        hija_ = folders.agregar_carpeta(zeta_, QStringLiteral("Hija")).id;
        nieta_ = folders.agregar_carpeta(hija_, QStringLiteral("Nieta")).id;
        // A system folder below a user folder, whose orden goes against its name.
        exec(QStringLiteral("insert into SCAN0003 (id,padre,nombre,sistema,icono,orden,hint) "
                            "values (60,%1,'Zz sistema',1,3,1,'Ayuda')")
                 .arg(zeta_));
        // Images 1 to 3 filed in Alfa, 4 in Zeta; newest (highest id) first in the lists.
        addImage(1, QStringLiteral("A-12"), QStringLiteral("1,200"), QStringLiteral("20201231"));
        // Month 13 makes this date malformed. The 300 is there for sorting: it comes before 1,200
        // as a number and after it as text.
        addImage(2, QStringLiteral("120"), QStringLiteral("300"), QStringLiteral("20201331"));
        addImage(3, QStringLiteral("B-7"), QStringLiteral("5,000"), QStringLiteral("20210115"));
        addImage(4, QStringLiteral("312"), QStringLiteral("9"), QStringLiteral("20210301"));
        for (const int image : {1, 2, 3}) {
            session_->catalogue().folderContents.fileInFolder(image, alfa_);
        }
        session_->catalogue().folderContents.fileInFolder(4, zeta_);

        fixture_.beginCase();
        // Fetched after beginCase(), which replaces the notifier; the pointer from the case before
        // is no longer good.
        notifier_ = &fixture_.notes();
        tab_ = std::make_unique<CarpetasTab>(session_->catalogue(), session_->document(),
                                             session_->references(), false);
        // Attached before mostrar_arbol(), so the filling of the tree is checked as well.
        tester_ = std::make_unique<QAbstractItemModelTester>(
            treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Earlier than any date stored above, so that the date filter hides nothing unless a case
        // sets it.
        tab_->setDesde(QDate(2000, 1, 1));
        tab_->mostrar_arbol();
        tab_->resize(1200, 700);
        tab_->show();
        // The mouse helpers work with positions on screen, which are settled once the window is
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(tab_.get()));
    }

    void cleanup()
    {
        // The model belongs to the tab, so its tester goes first.
        tester_.reset();
        tab_.reset();
        QCOMPARE(notifier_->unanswered(), 0);
        fixture_.endCase();
    }

    void treeOrderAndDepth()
    {
        // The dots give the depth. System folders come before user folders on each level: Alfa and
        // Zeta follow the five fixed ones, and "Zz sistema" stands before "Hija" in spite of its
        // name.
        QCOMPARE(outline(*treeModel()), (QStringList{
                                            QStringLiteral("Docs DNA"),
                                            QStringLiteral(".Pendientes de envío"),
                                            QStringLiteral(".Enviadas"),
                                            QStringLiteral(".Rechazadas"),
                                            QStringLiteral(".Numeradas sin carpeta"),
                                            QStringLiteral(".Resultado de la búsqueda"),
                                            QStringLiteral(".Alfa"),
                                            QStringLiteral(".Zeta"),
                                            QStringLiteral("..Zz sistema"),
                                            QStringLiteral("..Hija"),
                                            QStringLiteral("...Nieta"),
                                        }));
        QVERIFY(tree()->isExpanded(treeModel()->rootIndex()));
        for (const int id : {zeta_, hija_}) {
            QVERIFY(!tree()->isExpanded(node(id)));
        }
        QCOMPARE(tree()->indentation(), 35);
        QCOMPARE(node(60).data(Qt::ToolTipRole).toString(), QStringLiteral("Ayuda"));
    }

    void rootNeverCollapses()
    {
        const QModelIndex root = treeModel()->rootIndex();
        tree()->collapse(root);
        QVERIFY(tree()->isExpanded(root));
        // The Left key acts on the current node and closes it if it is open, so the root must be
        // current for this second attempt at collapsing it.
        tree()->setCurrentIndex(root);
        QTest::keyClick(tree(), Qt::Key_Left);
        QVERIFY(tree()->isExpanded(root));
        // Any other node collapses.
        tree()->expand(node(zeta_));
        tree()->collapse(node(zeta_));
        QVERIFY(!tree()->isExpanded(node(zeta_)));
    }

    void clickLoadsKeyboardOnlyEmptiesTheNumber()
    {
        clickNode(alfa_);
        QCOMPARE(column(*list()->model()), split("B-7 120 A-12"));
        edtnumero()->setText(QStringLiteral("12"));
        tree()->setFocus();
        // The move selects Zeta and empties the number, but the list keeps Alfa's rows. The button
        // clicked below is what loads Zeta, with its single image 312.
        QTest::keyClick(tree(), Qt::Key_Down); // Alfa → Zeta
        QCOMPARE(tree()->selectedNodo()->id, zeta_);
        QCOMPARE(edtnumero()->text(), QString());
        QCOMPARE(column(*list()->model()), split("B-7 120 A-12"));
        tab_->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        QCOMPARE(column(*list()->model()), split("312"));
    }

    void filterStrip_data()
    {
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no filter") << QDate(2000, 1, 1) << QString() << split("B-7 120 A-12");
        // "12" is found at the start of "120" and at the end of "A-12"; "B-7" lacks it.
        QTest::newRow("number inside")
            << QDate(2000, 1, 1) << QStringLiteral("12") << split("120 A-12");
        // 20210115 passes; 20201231 and 20201331 both lie before 20210101.
        QTest::newRow("date from the first of the month")
            << QDate(2021, 1, 1) << QString() << split("B-7");
        // The day itself counts: A-12 is dated 20201231 and stays. "120" would pass by date but
        // has no hyphen.
        QTest::newRow("both") << QDate(2020, 12, 31) << QStringLiteral("-") << split("B-7 A-12");
        QTest::newRow("nothing") << QDate(2030, 1, 1) << QString() << QStringList();
    }

    // Enter in the strip, in the field just filled, is "Buscar".
    void filterStrip()
    {
        QFETCH(QDate, desde);
        QFETCH(QString, numero);
        QFETCH(QStringList, shown);
        // Clicked before the fields are filled, since a change of node can empty the number.
        clickNode(alfa_);
        auto* desdeEdit = tab_->findChild<QDateEdit*>(QStringLiteral("desde"));
        desdeEdit->setDate(desde);
        edtnumero()->setText(numero);
        // The cast gives both branches one type; a QDateEdit and a QLineEdit pointer have no
        // common type that the conditional operator would find by itself.
        QTest::keyClick(numero.isEmpty() ? static_cast<QWidget*>(desdeEdit) : edtnumero(),
                        Qt::Key_Return);
        QCOMPARE(column(*list()->model()), shown);
        QCOMPARE(tab_->numberFilter(), numero);
    }

    void headerClickSort_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("numeros");
        // As numbers the column reads 300, 1200, 5000. Compared as text, "1,200" would come before
        // "300" and A-12 would lead.
        QTest::newRow("number, commas ignored")
            << QList<int>{ImageListModel::NroDna} << split("120 A-12 B-7");
        QTest::newRow("same header reverses")
            << QList<int>{ImageListModel::NroDna, ImageListModel::NroDna} << split("B-7 A-12 120");
        // 20201331 comes before 20201231 although it is the greater text, so a malformed date is
        // not simply compared as it is written.
        QTest::newRow("malformed date first")
            << QList<int>{ImageListModel::Fecha} << split("120 A-12 B-7");
        QTest::newRow("date reversed")
            << QList<int>{ImageListModel::Fecha, ImageListModel::Fecha} << split("B-7 A-12 120");
        // The second click left the dates descending. The new header must not take that over, or
        // B-7 would come first.
        QTest::newRow("another header starts ascending")
            << QList<int>{ImageListModel::Fecha, ImageListModel::Fecha, ImageListModel::Numero}
            << split("120 A-12 B-7");
    }

    void headerClickSort()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, numeros);
        clickNode(alfa_);
        for (const int section : clicks) {
            clickHeader(section);
        }
        QCOMPARE(column(*list()->model()), numeros);
        QVERIFY(!list()->header()->isSortIndicatorShown());
    }

    // The catalogue rows have no stored image, so the preview tells that it could not load the
    // clicked one; a keyboard move in the list previews nothing.
    void clickOnARowPreviewsIt()
    {
        clickNode(alfa_);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Down);
        // No message means that no picture was asked for: these rows have none stored, and trying
        // to load one would be reported, as the click below shows.
        QCOMPARE(notifier_->errors(), QStringList());
        const QRect row = list()->visualRect(list()->model()->index(1, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, row.center());
        // The rows are images 3, 2, 1 from the top, so row 1 is image 2.
        QCOMPARE(list()->selectedIds(), std::vector<qint64>{2});
        QCOMPARE(notifier_->errors(), QStringList{QStringLiteral("No de pudo obtener imagen")});
    }

    void dragAndDrop_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("dragTreeNode");
        QTest::addColumn<bool>("taken");
        QTest::newRow("rows onto a user folder") << QStringLiteral("user") << false << true;
        // The dragged data then describes Alfa's node, yet the same result is expected: what moves
        // is the rows selected in the list, images 2 and 1, and not all that Alfa holds.
        QTest::newRow("a tree node onto a user folder") << QStringLiteral("user") << true << true;
        QTest::newRow("nested user folder") << QStringLiteral("nested") << false << true;
        QTest::newRow("onto the root") << QStringLiteral("root") << false << false;
        QTest::newRow("onto a system folder") << QStringLiteral("system") << false << false;
        QTest::newRow("onto a nested system folder")
            << QStringLiteral("nested system") << false << false;
    }

    // Rows "120" and "A-12" of Alfa dragged onto a folder.
    void dragAndDrop()
    {
        QFETCH(QString, target);
        QFETCH(bool, dragTreeNode);
        QFETCH(bool, taken);
        // Opens Zeta and Hija, so that the nested targets have a place on screen to drop on.
        tree()->expandAll();
        const QMap<QString, QModelIndex> targets{
            {QStringLiteral("user"), node(zeta_)},
            {QStringLiteral("nested"), node(nieta_)},
            {QStringLiteral("root"), treeModel()->rootIndex()},
            {QStringLiteral("system"), node(1)},
            {QStringLiteral("nested system"), node(60)},
        };
        const QModelIndex where = targets.value(target);
        const int targetId = treeModel()->nodo(where).id;
        clickNode(alfa_);
        selectRows({1, 2});
        const QModelIndexList rows = list()->selectionModel()->selectedIndexes();
        std::unique_ptr<QMimeData> mime(dragTreeNode ? treeModel()->mimeData({node(alfa_)})
                                                     : list()->model()->mimeData(rows));
        if (!dragTreeNode) {
            // selectedIndexes() gives an index for each cell of the selected rows, but an id must
            // appear once for its row. The ids follow the rows: row 1 is image 2, row 2 is image
            // 1.
            QCOMPARE(mime->data(QString(ImageListModel::MimeType)), QByteArray("2,1"));
        }

        QCOMPARE(dropOn(where, *mime), taken);
        QCOMPARE(column(*list()->model()), taken ? split("B-7") : split("B-7 120 A-12"));
        for (const int image : {1, 2}) {
            // A move is two changes, filed in the target and taken out of Alfa. Checking both
            // catches a copy as well as a lost row, and a refused drop must have done neither.
            QCOMPARE(filed(image, alfa_), !taken);
            QCOMPARE(filed(image, targetId), taken);
        }
        QVERIFY(filed(3, alfa_));
    }

    void dropWithoutAShownFolderDoesNothing()
    {
        clickNode(alfa_);
        selectRows({0});
        // The drag data is taken while the rows exist; the refresh below then removes the list
        // they came from.
        std::unique_ptr<QMimeData> mime(
            list()->model()->mimeData(list()->selectionModel()->selectedIndexes()));
        trigger("Actualizar1"); // empties the list: no folder is shown
        tree()->setCurrentIndex(node(alfa_));
        // The tree accepts the drop, Zeta being a user folder, but with no folder shown there is
        // none to move the row out of. Alfa being current in the tree must not stand in for it.
        QVERIFY(dropOn(node(zeta_), *mime));
        QCOMPARE(list()->model()->rowCount(), 0);
        QVERIFY(filed(3, alfa_));
        QVERIFY(!filed(3, zeta_));
    }

    void dropMovesOutOfTheShownFolder_data()
    {
        QTest::addColumn<int>("treeSelection"); // -1: none
        QTest::newRow("tree selection cleared") << -1;
        // The rows are made before init() creates this case's folders, so Zeta's id is not known
        // yet; the case turns -2 into it.
        QTest::newRow("another user folder right-clicked") << -2;
        QTest::newRow("a system folder right-clicked") << 1;
    }

    // The rows come from the list the user sees, whatever the tree's selection did since.
    void dropMovesOutOfTheShownFolder()
    {
        QFETCH(int, treeSelection);
        clickNode(alfa_);
        selectRows({0});
        std::unique_ptr<QMimeData> mime(
            list()->model()->mimeData(list()->selectionModel()->selectedIndexes()));
        if (treeSelection == -1) {
            tree()->selectionModel()->clearSelection();
        } else {
            rightClickNode(treeSelection == -2 ? zeta_ : treeSelection);
        }
        // Hija must be visible to be dropped on, and Zeta is closed at the start.
        tree()->expand(node(zeta_));
        QVERIFY(dropOn(node(hija_), *mime));
        QCOMPARE(column(*list()->model()), split("120 A-12"));
        QVERIFY(!filed(3, alfa_));
        QVERIFY(filed(3, hija_));
        // Zeta may be the selected folder here, but its own image must not be touched.
        QVERIFY(filed(4, zeta_));
    }

    void listCommandsActOnTheShownFolder_data()
    {
        QTest::addColumn<QString>("move"); // how the tree's selection leaves the shown folder
        QTest::addColumn<bool>("byKey");
        QTest::newRow("right click on a system folder, Eliminar")
            << QStringLiteral("right click") << false;
        QTest::newRow("right click on a system folder, Delete key")
            << QStringLiteral("right click") << true;
        QTest::newRow("arrow key onto a system folder, Eliminar")
            << QStringLiteral("arrow key") << false;
    }

    // With a user folder's list shown, the row is unfiled from it: the document stays in the
    // catalogue, though the tree now selects a system folder.
    void listCommandsActOnTheShownFolder()
    {
        QFETCH(QString, move);
        QFETCH(bool, byKey);
        clickNode(alfa_);
        selectRows({0}); // "B-7", image 3
        if (move == QStringLiteral("right click")) {
            rightClickNode(1);
            QCOMPARE(tree()->selectedNodo()->id, 1);
        } else {
            tree()->setFocus();
            // In the tree's order the node above Alfa is the last of the fixed system folders.
            QTest::keyClick(tree(), Qt::Key_Up); // Alfa → "Resultado de la búsqueda"
            QCOMPARE(tree()->selectedNodo()->id, 5);
        }
        QCOMPARE(column(*list()->model()), split("B-7 120 A-12"));
        eliminarSelectedRows(byKey);

        // Taking a row out of a folder asks nothing. Had the command gone by the tree's selection,
        // a system folder, it would have asked to delete the document from the catalogue.
        QCOMPARE(notifier_->messages().size(), std::size_t{0});
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0002 where id=3")), 1);
        QVERIFY(!filed(3, alfa_));
        QCOMPARE(column(*list()->model()), split("120 A-12")); // Alfa's list, loaded again
    }

    void deleteKeyInASystemFolderAsks_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("No") << false;
    }

    // A system folder's list shown, then a user folder right-clicked: the key still deletes
    // from the catalogue, after asking, and a No keeps everything.
    void deleteKeyInASystemFolderAsks()
    {
        QFETCH(bool, ok);
        // These two are filed nowhere, which puts them in the list of system folder 4; the images
        // of init() all have a folder.
        addImage(5, QStringLiteral("K-5"), QStringLiteral("77"), QStringLiteral("20210302"));
        addImage(6, QStringLiteral("K-6"), QStringLiteral("78"), QStringLiteral("20210303"));
        clickNode(4); // numbered, in no folder
        QCOMPARE(column(*list()->model()), split("K-6 K-5"));
        selectRows({1});
        rightClickNode(alfa_);
        // Prepared before the key is pressed, because the question is asked and answered while the
        // key is handled.
        notifier_->answer(ok ? Notifier::Button::Ok : Notifier::Button::No);
        eliminarSelectedRows(true);

        QCOMPARE(notifier_->texts(test::RecordingNotifier::Message::Kind::Question),
                 QStringList{QStringLiteral("¿Eliminar 1 documento del catálogo?")});
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0002 where id=5")), ok ? 0 : 1);
        QCOMPARE(column(*list()->model()), ok ? split("K-6") : split("K-6 K-5"));
        // After a No the row stays selected as well, so the person can go on from where they were.
        QCOMPARE(list()->selectedIds(), ok ? std::vector<qint64>{} : std::vector<qint64>{5});
        // Three filings in Alfa and one in Zeta, as init() made them.
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0004")), 4); // Alfa's untouched
    }

    void dropOnTheFolderShownKeepsTheRows()
    {
        clickNode(alfa_);
        selectRows({0});
        std::unique_ptr<QMimeData> mime(
            list()->model()->mimeData(list()->selectionModel()->selectedIndexes()));
        // Source and target are the same folder. Filing the row and then taking it out of the old
        // folder would lose it, so the drop is accepted and must change nothing.
        QVERIFY(dropOn(node(alfa_), *mime));
        QCOMPARE(column(*list()->model()), split("B-7 120 A-12"));
        QVERIFY(filed(3, alfa_));
    }

    void popupPerNode_data()
    {
        QTest::addColumn<int>("selected"); // -1: nothing selected
        QTest::addColumn<bool>("carpetas");
        QTest::newRow("nothing selected") << -1 << false;
        QTest::newRow("root") << 0 << true;
        QTest::newRow("system folder") << 1 << false;
        QTest::newRow("nested system folder") << 60 << false;
        // Stands for Hija, whose id is not known when the rows are made.
        QTest::newRow("user folder") << -2 << true;
    }

    void popupPerNode()
    {
        QFETCH(int, selected);
        QFETCH(bool, carpetas);
        tree()->expandAll();
        if (selected == -2) {
            selected = hija_;
        }
        if (selected >= 0) {
            tree()->setCurrentIndex(selected == 0 ? treeModel()->rootIndex() : node(selected));
        }
        QCOMPARE(popupShowsCarpetas(), carpetas);
        // The refresh command is offered in each of these cases, even with nothing selected.
        QVERIFY(tree()->findChild<QAction*>(QStringLiteral("Actualizar1"))->isVisible());
    }

    void folderNameDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        // The test for an empty name ignores blanks, but an accepted name is handed on as typed: "
        // Nueva" keeps both of its leading blanks.
        QTest::newRow("blanks only") << QStringLiteral("   ") << false;
        QTest::newRow("leading blanks kept") << QStringLiteral("  Nueva") << true;
    }

    void folderNameDialog()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Tnombre_carpeta dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Carpeta de Imagenes"));
        auto* nombre = dialog.findChild<QLineEdit*>(QStringLiteral("nombre"));
        QCOMPARE(nombre->maxLength(), 100);
        // open() shows the dialog and returns at once, so the lines below can type into it.
        dialog.open();
        nombre->setText(typed);
        QTest::keyClick(nombre, Qt::Key_Return); // "Aceptar" is the default button
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(notifier_->errors(),
                 accepted ? QStringList() : QStringList{QStringLiteral("Nombre Invalido")});
        if (accepted) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.nombre(), typed);
        }
    }

    // The new folder goes last under its parent, neither selected nor expanded, and the other
    // nodes keep their expansion and selection.
    void agregar()
    {
        tree()->expand(node(zeta_));
        // The current node becomes the parent of the new folder.
        tree()->setCurrentIndex(node(hija_));
        trigger("Agregar1");
        answerName(QStringLiteral(" Nueva"));
        // Row 0 below Hija is Nieta, so row 1 is the end. By name " Nueva" would come first
        // because of its blank; a new folder is appended, not sorted in.
        const QModelIndex added = node(hija_).model()->index(1, 0, node(hija_));
        QCOMPARE(added.data().toString(), QStringLiteral(" Nueva"));
        const int id = added.data(FolderTreeModel::IdRole).toInt();
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0003 where id=%1 and padre=%2 "
                                      "and nombre=' Nueva' and sistema=0")
                           .arg(id)
                           .arg(hija_)),
                 1);
        QCOMPARE(tree()->selectedNodo()->id, hija_);
        QVERIFY(tree()->isExpanded(node(zeta_)));
        QVERIFY(!tree()->isExpanded(node(hija_)));
        QVERIFY(!tree()->isExpanded(added));
        QVERIFY(!tree()->selectionModel()->isSelected(added));
        QVERIFY(!treeModel()->nodo(added).sistema);

        // Under the root; a cancelled dialog adds nothing.
        tree()->setCurrentIndex(treeModel()->rootIndex());
        trigger("Agregar1");
        answerName(QStringLiteral("Raiz"));
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0003 where padre=0 and "
                                      "nombre='Raiz'")),
                 1);
        // Counted after both folders were added, so a cancelled dialog must leave exactly this
        // number.
        const int folders = count(QStringLiteral("select count(*) from SCAN0003"));
        trigger("Agregar1");
        nameDialog()->reject();
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0003")), folders);
    }

    void modificar()
    {
        tree()->setCurrentIndex(node(alfa_));
        trigger("Modificar1");
        // The dialog opens with the present name to be edited.
        QCOMPARE(nameDialog()->nombre(), QStringLiteral("Alfa"));
        answerName(QStringLiteral("Beta"));
        // The node is found by the same id under its new name, with no refresh in between.
        QCOMPARE(node(alfa_).data().toString(), QStringLiteral("Beta"));
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0003 where id=%1 and "
                                      "nombre='Beta'")
                           .arg(alfa_)),
                 1);
        // Neither the root nor a system folder is renamed.
        for (const QModelIndex& index : {treeModel()->rootIndex(), node(1)}) {
            tree()->setCurrentIndex(index);
            trigger("Modificar1");
            QVERIFY(!nameDialog());
        }
    }

    void eliminar_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("answer"); // empty: no question asked
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("error");
        const QString refusal = QStringLiteral(
            "La carpeta no se puede eliminar, ya que tiene carpetas y/o imágenes hijas");
        // Hija holds Nieta and no images; Alfa in the next row holds images and no folder. Either
        // alone is enough for the refusal, and it comes without a question.
        QTest::newRow("with a sub-folder")
            << QStringLiteral("Hija") << QString() << false << refusal;
        QTest::newRow("with a filed image")
            << QStringLiteral("Alfa") << QString() << false << refusal;
        QTest::newRow("empty, answered No")
            << QStringLiteral("Nieta") << QStringLiteral("No") << false << QString();
        QTest::newRow("empty, answered Yes")
            << QStringLiteral("Nieta") << QStringLiteral("Yes") << true << QString();
        // Empty, but a system folder is never deleted: nothing asked.
        QTest::newRow("system folder")
            << QStringLiteral("Pendientes") << QString() << false << QString();
    }

    void eliminar()
    {
        QFETCH(QString, folder);
        QFETCH(QString, answer);
        QFETCH(bool, deleted);
        QFETCH(QString, error);
        // The rows name the folders because their ids are made in init(), after the data.
        const QMap<QString, int> ids{{QStringLiteral("Hija"), hija_},
                                     {QStringLiteral("Alfa"), alfa_},
                                     {QStringLiteral("Nieta"), nieta_},
                                     {QStringLiteral("Pendientes"), 1}};
        const int id = ids.value(folder);
        // An answer is prepared just for the rows that expect the question.
        if (!answer.isEmpty()) {
            notifier_->answer(answer == QStringLiteral("Yes") ? Notifier::Button::Yes
                                                              : Notifier::Button::No);
        }
        tree()->expandAll();
        tree()->setCurrentIndex(node(id));
        trigger("Eliminar1");
        QCOMPARE(notifier_->errors(), error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(notifier_->texts(test::RecordingNotifier::Message::Kind::Question),
                 answer.isEmpty()
                     ? QStringList()
                     : QStringList{QStringLiteral("Realmente desea borrar la carpeta ?")});
        if (!answer.isEmpty()) {
            QCOMPARE(notifier_->messages().back().caption, QStringLiteral("Confirmacíón"));
        }
        QCOMPARE(node(id).isValid(), !deleted);
        QCOMPARE(count(QStringLiteral("select count(*) from SCAN0003 where id=%1").arg(id)),
                 deleted ? 0 : 1);
        // Deleting takes out one node and leaves the rest of the tree as it was, unlike
        // "Actualizar1", which closes Zeta.
        QVERIFY(tree()->isExpanded(node(zeta_)));
    }

    void actualizarRebuildsAndEmptiesTheList()
    {
        clickNode(alfa_);
        tree()->expand(node(zeta_));
        // Added through the catalogue and not through the tree, which learns of it when it is
        // rebuilt.
        const int added =
            session_->catalogue().folders.agregar_carpeta(alfa_, QStringLiteral("Otra")).id;
        trigger("Actualizar1");
        QVERIFY(node(added).isValid());
        QCOMPARE(list()->model()->rowCount(), 0);
        QVERIFY(!tree()->isExpanded(node(zeta_)));
        QVERIFY(tree()->isExpanded(treeModel()->rootIndex()));
    }

    // Before and after the window is shown, as the start-up and the close use them.
    void panelWidths()
    {
        CarpetasTab hidden(session_->catalogue(), session_->document(), session_->references(),
                           false);
        // The same checks on a tab that has not been shown and on one that has: widths must be
        // readable and settable before there is any layout. Both are set before either is
        // compared, so setting one must not shift the other.
        for (CarpetasTab* tab : {&hidden, tab_.get()}) {
            QCOMPARE(tab->treeWidth(), 229);
            QCOMPARE(tab->previewWidth(), 411);
            tab->setTreeWidth(301);
            tab->setPreviewWidth(377);
            QCOMPARE(tab->treeWidth(), 301);
            QCOMPARE(tab->previewWidth(), 377);
        }
        // Wider than the sum of the panels. The first layout must give the extra room to the part
        // between them and keep 301 and 377.
        hidden.resize(1400, 700);
        hidden.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hidden));
        QCOMPARE(hidden.treeWidth(), 301);
        QCOMPARE(hidden.previewWidth(), 377);
        // Hidden again, as behind the search tab.
        hidden.hide();
        // Set while hidden: it must be read back at once and still hold after the tab is shown
        // again, with the preview's width left alone.
        hidden.setTreeWidth(250);
        QCOMPARE(hidden.treeWidth(), 250);
        QCOMPARE(hidden.previewWidth(), 377);
        hidden.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hidden));
        QCOMPARE(hidden.treeWidth(), 250);
        QCOMPARE(hidden.previewWidth(), 377);
    }

    void firstFolderShown()
    {
        tab_->showFirstFolder();
        // Folder 1 is the first one below the root; the root itself is not selected.
        QCOMPARE(tree()->selectedNodo()->id, 1);
    }
};

QTEST_MAIN(TestCarpetasTab)
#include "test_carpetas_tab.moc"
