// The image list's popup menu and its commands on a real catalogue, questions and file dialogs
// answered beforehand.
#include "catalogue/folder_contents.h"
#include "catalogue/folders.h"
#include "customs/dna_numbering.h"
#include "raster/tiff_codec.h"
#include "support/window_fixture.h"
#include "ui/images/image_list_commands.h"
#include "ui/images/image_list_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

using Kind = test::RecordingNotifier::Message::Kind;

// Folder numbers in the tables: the root, the system folders 1 to 5, a user folder, none.
constexpr int kRoot = 0;
// A marker for the tables, not an id to look up: the real id of "Clientes" is known once init()
// has added the folder, so show() swaps this number for clientes_.
constexpr int kUser = 100;
// In the "folder" column it empties folder_, as when nothing is selected in the tree; in the
// "previous" column it means that no other folder was shown first.
constexpr int kNone = -1;

// QImage's equality also compares the pixel format, so two images with the same pixels but
// different depths would differ. Bringing both to one format leaves the pixels to decide.
QImage gray(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

// A case goes in a fixed order: init() fills the catalogue, show() picks the folder and loads its
// rows, select() marks documents, the answers are queued, and then a command is triggered. The
// checks compare what was asked, what the catalogue holds and what the list shows. Answers go in
// before the trigger because the command asks its questions while it runs.
class TestImageListCommands : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_;
    // The fixture's, made anew for each case.
    test::RecordingNotifier* notes_ = nullptr;
    test::RecordingFileChooser* chooser_ = nullptr;
    std::unique_ptr<ImageListView> list_;
    ImageListCommands* commands_ = nullptr;
    // The commands read this through a callback when they need it, so show() can change the folder
    // without building them again. Empty means that no folder is selected.
    std::optional<TReg_Nodo> folder_;
    // Counts the refreshes the commands ask for; the loads that show() makes itself are not
    // counted. init() sets it back to zero.
    int refreshes_ = 0;
    TReg_Nodo clientes_;
    TPaginaImagen firstPage_;
    int pendingA_ = 0;
    int pendingB_ = 0;
    int numbered_ = 0; // filed in "Clientes"

    // Replaces the list and its commands together, so pointers to the former menu or actions must
    // not be kept across a call. The new list has no rows until show() or a refresh loads them,
    // which is why a test that needs the other switch value builds before it shows a folder.
    void build(bool eliminarEnServidor)
    {
        list_ = std::make_unique<ImageListView>(ImageListModel::Kind::Folder);
        commands_ = new ImageListCommands(
            list_.get(), [this] { return folder_; },
            [this] {
                // Reloading here makes the list follow the catalogue after a command, so listed()
                // tells whether a document has really left the folder.
                ++refreshes_;
                loadRows();
            },
            catalogue_.session().catalogue(), catalogue_.session().document(), eliminarEnServidor);
    }

    // Reads folder_, and with no folder gives the model an empty list instead of asking the
    // catalogue.
    void loadRows()
    {
        list_->listModel()->setRows(
            folder_ ? catalogue_.session().catalogue().folderContents.cargo_imagenes_de_carpeta(
                          folder_->id, QDate(1990, 1, 1), QString(), {})
                    : std::vector<ImageListRow>{});
    }

    // Selects a folder of the table's numbering in the tree and shows its images.
    void show(int folder)
    {
        // folder_ has to be settled before loadRows() reads it. For example, show(1) makes a node
        // with id 1, while show(kUser) takes the whole node kept from init(), with the id the
        // catalogue gave it.
        if (folder == kNone) {
            folder_.reset();
        } else if (folder == kUser) {
            folder_ = clientes_;
        } else {
            folder_ = TReg_Nodo{folder, true, QString()};
        }
        loadRows();
    }

    // Finds the rows by id, not by position, because the list's order is not the order of adding:
    // pendingA_ is added before pendingB_ but sits on row 1 of the pending folder.
    void select(const std::vector<qint64>& ids)
    {
        QItemSelectionModel* selection = list_->selectionModel();
        // The selection below adds to what is there, so an earlier choice would otherwise stay in
        // it.
        selection->clearSelection();
        for (int row = 0; row < list_->listModel()->rowCount(); ++row) {
            const QModelIndex index = list_->listModel()->index(row, 0);
            if (std::find(ids.begin(), ids.end(), index.data(ImageListModel::IdRole).toInt()) !=
                ids.end()) {
                // Select without Clear keeps the rows already found, so two ids end up selected
                // together; Rows extends the choice over the columns of the row.
                selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        // Fails when an id is not among the rows of the folder shown, so a call also proves that
        // the documents are listed there.
        QCOMPARE(list_->selectedIds().size(), ids.size());
    }

    // Looks the action up by object name below the current list. An unknown name gives null, and
    // the callers use the result unchecked, so the name has to match an existing action.
    [[nodiscard]] QAction* action(const char* name) const
    {
        return list_->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Runs the action without opening the popup, so the outcome rests on the folder and selection
    // at that moment. An action that the menu would hide can be tried this way too.
    void trigger(const char* name) const { action(name)->trigger(); }

    // Opens the popup as the Menu key does.
    void openMenu() const
    {
        // The Keyboard reason stands for the Menu key. sendEvent delivers at once, and the tests
        // go on while the popup is open, checking its items and then closing it themselves.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4),
                                list_->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(list_.get(), &event);
    }

    // The ids in the model, not those in the catalogue: a document deleted from the tables would
    // still be here if the list had not been brought up to date.
    [[nodiscard]] std::vector<qint64> listed() const
    {
        std::vector<qint64> ids;
        for (const ImageListRow& row : list_->listModel()->rows()) {
            ids.push_back(row.id);
        }
        return ids;
    }

    [[nodiscard]] bool listed(int id) const
    {
        const std::vector<qint64> ids = listed();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // The argument is whatever follows "from": a table alone, or a table with its condition. The
    // count comes back as text, so it is compared with "1" and not with 1.
    [[nodiscard]] QString count(const QString& where) const
    {
        return catalogue_.scalar(QStringLiteral("select count(*) from ") + where);
    }

    [[nodiscard]] bool isFiled(int image) const
    {
        return catalogue_.session().catalogue().folderContents.isFiled(image, clientes_.id);
    }

private slots:
    void initTestCase() { QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error())); }

    // Runs before each row of a data table as well, so the rows start from the same three
    // documents: two pending, and one numbered and filed in "Clientes".
    void init()
    {
        QVERIFY(catalogue_.open());
        notes_ = &catalogue_.notes();
        chooser_ = &catalogue_.chooser();
        CatalogueArea catalogue = catalogue_.session().catalogue();
        clientes_ = catalogue.folders.agregar_carpeta(0, QStringLiteral("Clientes"));
        // Kept in a member because the Save As test compares the first page of the written file
        // with it.
        firstPage_ = test::monoPage({120, 90}, {0, 0, 30, 20});
        const TPaginaImagen second = test::monoPage({200, 100}, {50, 20, 10, 10});
        // Added first on purpose: the Save As test expects "Imagen=1" in its error text. Its two
        // pages also let that test see that the whole document is written.
        pendingA_ =
            static_cast<int>(catalogue_.addImage(QStringLiteral("A-1"), {firstPage_, second}));
        pendingB_ = static_cast<int>(catalogue_.addImage(QStringLiteral("B-2"), {second}));
        numbered_ = static_cast<int>(catalogue_.addImage(QStringLiteral("C-3"), {second}));
        // The number 9 is what a No in the "marcar" test must leave in place. Numbering also takes
        // the document out of the pending folder, so that folder lists just pendingA_ and
        // pendingB_.
        DnaNumbering(catalogue.connection)
            .NumerarDNA(numbered_, QStringLiteral("9"), QStringLiteral("Numerada DNA OK"), {});
        catalogue.folderContents.fileInFolder(numbered_, clientes_.id);
        refreshes_ = 0;
        folder_.reset();
        // Built without the server deletion switch; the tests that need it call build() again with
        // true.
        build(false);
    }

    void cleanup()
    {
        // The questions and the prepared answers have to match in each case, so a row that expects
        // a question cannot pass with its answer left over.
        QCOMPARE(notes_->unanswered(), 0);
        QCOMPARE(chooser_->unanswered(), 0);
        // The list and its commands work on the open session, so the list goes before the
        // catalogue is closed.
        list_.reset();
        catalogue_.close();
    }

    // "previous" is a folder whose popup is opened and closed before the one under test. The four
    // columns after the switch tell which of the changing items are visible: numbering in folders
    // 1 to 3, errors in folder 3, and marking in folders 4, 5 and the user's.
    void popupShowsWhatTheFolderAllows_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("folder");
        QTest::addColumn<bool>("eliminarEnServidor");
        QTest::addColumn<bool>("numerar");
        QTest::addColumn<bool>("verErrores");
        QTest::addColumn<bool>("marcar");
        QTest::addColumn<bool>("servidor");
        QTest::newRow("root") << kNone << kRoot << false << false << false << false << false;
        QTest::newRow("pending") << kNone << 1 << false << true << false << false << false;
        QTest::newRow("sent") << kNone << 2 << false << true << false << false << false;
        QTest::newRow("refused") << kNone << 3 << false << true << true << false << false;
        QTest::newRow("numbered") << kNone << 4 << false << false << false << true << false;
        QTest::newRow("search") << kNone << 5 << false << false << false << true << false;
        QTest::newRow("user folder") << kNone << kUser << false << false << false << true << false;
        QTest::newRow("user folder, /ELIMINAR")
            << kNone << kUser << true << false << false << true << true;
        // In this table the server item follows the switch alone: it shows at the root too,
        // although the command itself does nothing in a system folder.
        QTest::newRow("root, /ELIMINAR")
            << kNone << kRoot << true << false << false << false << true;
        // With no folder selected, the errors and marking items keep the state of the last popup,
        // while numbering is hidden. After folder 3, errors stays visible and numbering goes from
        // visible to hidden; after the user folder, marking stays.
        QTest::newRow("none after refused")
            << 3 << kNone << false << false << true << false << false;
        QTest::newRow("none after user folder")
            << kUser << kNone << false << false << false << true << false;
    }

    void popupShowsWhatTheFolderAllows()
    {
        QFETCH(int, previous);
        QFETCH(int, folder);
        QFETCH(bool, eliminarEnServidor);
        build(eliminarEnServidor);
        // Looked up after build(), since the former menu does not belong to the new list.
        QMenu* menu = list_->findChild<QMenu*>(QStringLiteral("PopupMenu2"));
        QVERIFY(menu);
        if (previous != kNone) {
            show(previous);
            // Showing the folder is not enough: the popup has to be opened for its items to take
            // that folder's state, which the next opening may inherit.
            openMenu();
            menu->close();
        }
        show(folder);
        openMenu();
        QVERIFY(menu->isVisible());

        // QTEST compares the value with the column of that name in the current row.
        QTEST(action("N1")->isVisible(), "numerar");
        QTEST(action("N2")->isVisible(), "verErrores");
        QTEST(action("N3")->isVisible(), "marcar");
        QTEST(action("EliminarImagenenServidor1")->isVisible(), "servidor");
        for (const char* always : {"Modificar1", "Propiedades1", "N4", "Guardarcomo1"}) {
            QVERIFY2(action(always)->isVisible(), always);
        }
        // The ampersand marks the keyboard mnemonic and is removed so that the comparison does not
        // depend on where it stands.
        QCOMPARE(menu->actions().first()->text().remove(QLatin1Char('&')),
                 QStringLiteral("Modificar"));
        menu->close();
    }

    // "Modificar" is enabled by having a receiver for modifyRequested, and that is looked at when
    // the popup opens. The menu is therefore opened once before anything is connected and again
    // afterwards.
    void modificarAsksForTheEditorOnlyWhenOneListens()
    {
        show(1);
        select({pendingB_});
        QMenu* menu = commands_->menu();
        QCOMPARE(menu->defaultAction(), action("Modificar1"));
        openMenu();
        QVERIFY(!action("Modificar1")->isEnabled());
        menu->close();

        // The spy's own connection is the listener that enables the item.
        QSignalSpy asked(commands_, &ImageListCommands::modifyRequested);
        openMenu();
        QVERIFY(action("Modificar1")->isEnabled());
        menu->close();
        trigger("Modificar1");
        list_->show();
        QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
        // The double click goes to a row other than the one selected until now, so the second
        // request must carry pendingA_ and cannot repeat pendingB_.
        const QModelIndex row = list_->listModel()->index(1, 0);
        QCOMPARE(row.data(ImageListModel::IdRole).toInt(), pendingA_);
        const QPoint at = list_->visualRect(row).center();
        // A real double click begins with a plain click, so both are sent. The count of 2 below is
        // one request from the menu and one from the double click: the single click asks for
        // nothing.
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.at(0).at(0).toInt(), pendingB_);
        QCOMPARE(asked.at(1).at(0).toInt(), pendingA_);
    }

    // The menu item acts at once; the Delete key asks first where it would delete documents,
    // and a No leaves the list and its selection as they were.
    void eliminarDeletesOrUnfilesByFolder_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<int>("selected"); // how many of the folder's documents
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("question"); // empty: none is asked
        // The Button value as an int, or -1 when no answer is queued because no question is
        // expected.
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("done");
        const int ok = static_cast<int>(Notifier::Button::Ok);
        const int no = static_cast<int>(Notifier::Button::No);
        const QString two = QStringLiteral("¿Eliminar 2 documentos del catálogo?");
        QTest::newRow("pending folder deletes") << 1 << 2 << false << QString() << -1 << true;
        QTest::newRow("Delete key in the pending folder, OK")
            << 1 << 2 << true << two << ok << true;
        QTest::newRow("Delete key in the pending folder, No")
            << 1 << 2 << true << two << no << false;
        QTest::newRow("Delete key on one document, OK")
            << 1 << 1 << true << QStringLiteral("¿Eliminar 1 documento del catálogo?") << ok
            << true;
        // Unfiling asks nothing, by menu or by key, because the document stays in the catalogue.
        QTest::newRow("user folder unfiles") << kUser << 1 << false << QString() << -1 << true;
        QTest::newRow("Delete key in a user folder unfiles")
            << kUser << 1 << true << QString() << -1 << true;
    }

    // Checks four things that can differ: the row in the list, the record in SCAN0002, the stored
    // file and the filing in "Clientes". Unfiling takes away the row and the filing but leaves the
    // record and the file.
    void eliminarDeletesOrUnfilesByFolder()
    {
        QFETCH(int, folder);
        QFETCH(int, selected);
        QFETCH(bool, byKey);
        QFETCH(QString, question);
        QFETCH(int, reply);
        QFETCH(bool, done);
        show(folder);
        // Written in ascending id order, because after a No it is compared with the sorted
        // selection.
        const std::vector<qint64> chosen =
            folder == kUser
                ? std::vector<qint64>{numbered_}
                : std::vector<qint64>(selected == 1 ? std::vector<qint64>{pendingA_}
                                                    : std::vector<qint64>{pendingA_, pendingB_});
        select(chosen);
        if (reply >= 0) {
            notes_->answer(static_cast<Notifier::Button>(reply));
        }
        if (byKey) {
            // The key needs a shown, active window with the focus in the list; the menu action can
            // be triggered on a hidden one.
            list_->show();
            list_->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(list_.get()));
            list_->setFocus();
            QTest::keyClick(list_.get(), Qt::Key_Delete);
        } else {
            trigger("N4");
        }

        QCOMPARE(notes_->texts(Kind::Question),
                 question.isEmpty() ? QStringList{} : QStringList{question});
        // Besides the question no other message may appear, neither a notice of success nor an
        // error.
        QCOMPARE(notes_->messages().size(), size_t{question.isEmpty() ? 0U : 1U});
        // One refresh for the whole command, not one per document: deleting two still gives 1.
        QCOMPARE(refreshes_, done ? 1 : 0);
        const bool deleted = done && folder != kUser;
        for (const int id : chosen) {
            QCOMPARE(listed(id), !done);
            QCOMPARE(count(QStringLiteral("SCAN0002 where id=%1").arg(id)),
                     deleted ? QStringLiteral("0") : QStringLiteral("1"));
            QCOMPARE(QFile::exists(catalogue_.imageFile(id)), !deleted);
            // Holds for pending documents as well, which were not filed to begin with: in folder 1
            // the expected value is false whether or not they are deleted.
            QCOMPARE(isFiled(id), folder == kUser && !done);
        }
        if (!done) {
            std::vector<qint64> still = list_->selectedIds();
            std::sort(still.begin(), still.end());
            QCOMPARE(still, chosen);
        }
        // Counts what is left of the three documents from init(), so a deletion that reached an
        // unselected one would show. With two deleted the table holds 1; after unfiling or a No it
        // holds 3.
        QCOMPARE(count(QStringLiteral("SCAN0002")),
                 QString::number(3 - (deleted ? static_cast<int>(chosen.size()) : 0)));
    }

    // "refused" means that the error message appears. An empty answer is dropped as silently as a
    // cancel, while one made of blanks is refused; blanks around a valid number are cut off, so "
    // 47 " is stored as "47".
    void numerarManualChecksTheNumber_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("stored");
        QTest::newRow("zero") << QStringLiteral("0") << false << true << QString();
        QTest::newRow("letters") << QStringLiteral("4a7") << false << true << QString();
        QTest::newRow("blank") << QStringLiteral("  ") << false << true << QString();
        QTest::newRow("empty") << QString() << false << false << QString();
        QTest::newRow("cancel") << QString() << true << false << QString();
        QTest::newRow("47") << QStringLiteral("47") << false << false << QStringLiteral("47");
        QTest::newRow("47 between blanks")
            << QStringLiteral(" 47 ") << false << false << QStringLiteral("47");
    }

    void numerarManualChecksTheNumber()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cancelled);
        QFETCH(bool, refused);
        QFETCH(QString, stored);
        show(1);
        select({pendingA_});
        // No value is the cancelled dialog; an empty string is an accepted dialog with nothing
        // typed. The two reach the command differently although both must store nothing.
        notes_->answerInput(cancelled ? std::nullopt : std::optional<QString>(answer));
        trigger("N1");

        QCOMPARE(notes_->texts(Kind::Input),
                 QStringList{
                     QStringLiteral("Numeración Manual DNA|Ingrese el número DNA para la imágen")});
        QCOMPARE(notes_->errors(),
                 refused ? QStringList{QStringLiteral("Número Incorrecto de DNA")} : QStringList{});
        // The input dialog itself is recorded as a message, so a refusal makes two: the dialog and
        // the error.
        QCOMPARE(notes_->messages().size(), size_t{refused ? 2U : 1U});
        QCOMPARE(catalogue_.scalar(
                     QStringLiteral("select numero_img from SCAN0002 where id=%1").arg(pendingA_)),
                 stored);
        if (!stored.isEmpty()) {
            QCOMPARE(
                catalogue_.scalar(
                    QStringLiteral("select MsgError from SCAN0002 where id=%1").arg(pendingA_)),
                QStringLiteral("Numerada Manualmente"));
        }
        // The list is refreshed after a cancel or a refusal too, not just when a number was
        // stored.
        QCOMPARE(refreshes_, 1);
        QCOMPARE(listed(pendingA_), stored.isEmpty()); // a numbered image leaves the pending folder
    }

    void verErroresShowsTheCustomsNote()
    {
        // Writes the customs reply straight into the record, which moves the document into folder
        // 3. It has to come before show(3), because the rows are read at that point.
        catalogue_.exec(QStringLiteral("update SCAN0002 set MsgError='Documento ilegible', "
                                       "Recibido='20261214101010' where id=%1")
                            .arg(pendingB_));
        show(3);
        select({pendingB_});
        trigger("N2");
        QCOMPARE(notes_->texts(Kind::Warning), QStringList{QStringLiteral("Documento ilegible")});
        QCOMPARE(notes_->messages().back().caption, QStringLiteral("Errores DNA"));
        // Looking at the error changes nothing in the catalogue, so no reload is asked for.
        QCOMPARE(refreshes_, 0);
    }

    void guardarComoWritesACopy_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("dialogCancelled");
        QTest::addColumn<bool>("storeLost");
        QTest::addColumn<int>("reply"); // to the overwrite question, -1 when none is asked
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("error");
        const int ok = static_cast<int>(Notifier::Button::Ok);
        const int no = static_cast<int>(Notifier::Button::No);
        QTest::newRow("new file") << false << false << false << -1 << true << QString();
        QTest::newRow("existing, answered No")
            << true << false << false << no << false << QString();
        QTest::newRow("existing, answered OK") << true << false << false << ok << true << QString();
        QTest::newRow("dialog cancelled") << true << true << false << -1 << false << QString();
        // The target exists here, yet no overwrite question is expected: the image has to be
        // fetched first, so a failed fetch neither asks nor touches the former file.
        QTest::newRow("image gone from the store")
            << true << false << true << -1 << false
            << QStringLiteral("No se pudo obtener imagen del servidor. Imagen=1");
    }

    void guardarComoWritesACopy()
    {
        QFETCH(bool, existing);
        QFETCH(bool, dialogCancelled);
        QFETCH(bool, storeLost);
        QFETCH(int, reply);
        QFETCH(bool, written);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("copia.tif"));
        const QByteArray former("former content");
        if (existing) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(former);
        }
        // Just the stored file goes. The record stays, so the document is still listed and can be
        // selected for the command.
        if (storeLost) {
            QVERIFY(QFile::remove(catalogue_.imageFile(pendingA_)));
        }
        chooser_->answer(dialogCancelled ? std::nullopt : std::optional<QString>(target));
        if (reply >= 0) {
            notes_->answer(static_cast<Notifier::Button>(reply));
        }
        show(1);
        select({pendingA_});
        trigger("Guardarcomo1");

        QCOMPARE(chooser_->requests().size(), size_t{1});
        const test::RecordingFileChooser::Request& asked = chooser_->requests().front();
        QCOMPARE(asked.kind, test::RecordingFileChooser::Kind::Save);
        QCOMPARE(asked.filters, QStringList{QStringLiteral("TIFF (*.tif)")});
        QCOMPARE(notes_->texts(Kind::Question),
                 reply >= 0
                     ? QStringList{QStringLiteral("Archivo ya existe: Desea sobreescribirlo?")}
                     : QStringList{});
        QCOMPARE(notes_->errors(), error.isEmpty() ? QStringList{} : QStringList{error});
        // Whether by a No, a cancel or a lost image, an unwritten copy must leave the former file
        // byte for byte as it was, not emptied or half written.
        if (!written) {
            QFile file(target);
            QCOMPARE(file.exists(), existing);
            QVERIFY(!existing || (file.open(QIODevice::ReadOnly) && file.readAll() == former));
            return;
        }
        std::vector<QImage> pages;
        // The reader hands over the pages one by one through the callback, so the count afterwards
        // proves that both pages of pendingA_ were written.
        tiff::readFile(target,
                       [&pages](TPaginaImagen page, int, int) { pages.push_back(page.image()); });
        QCOMPARE(pages.size(), size_t{2});
        QCOMPARE(gray(pages.front()), gray(firstPage_.image()));
    }

    void marcarNoNumeradaRefreshesEitherWay_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    // A Yes clears the number and also takes the document out of "Clientes", so it leaves the
    // list; a No keeps the 9, the filing and the row. Both end with one refresh, so the refresh
    // count does not tell them apart.
    void marcarNoNumeradaRefreshesEitherWay()
    {
        QFETCH(bool, yes);
        show(kUser);
        select({numbered_});
        notes_->answer(yes ? Notifier::Button::Yes : Notifier::Button::No);
        trigger("N3");

        QCOMPARE(
            notes_->texts(Kind::Question),
            QStringList{QStringLiteral("Realmente desea marcar a la imagen/es como no numerada?")});
        QCOMPARE(notes_->messages().back().caption, QStringLiteral("Atención"));
        QCOMPARE(refreshes_, 1);
        QCOMPARE(catalogue_.scalar(
                     QStringLiteral("select numero_img from SCAN0002 where id=%1").arg(numbered_)),
                 yes ? QString() : QStringLiteral("9"));
        QCOMPARE(isFiled(numbered_), !yes);
        QCOMPARE(listed(numbered_), !yes);
    }

    void eliminarEnServidorOnlyInUserFolders_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<int>("reply"); // -1 when no question is asked
        QTest::addColumn<bool>("deleted");
        QTest::newRow("user folder, OK") << kUser << static_cast<int>(Notifier::Button::Ok) << true;
        QTest::newRow("user folder, No")
            << kUser << static_cast<int>(Notifier::Button::No) << false;
        // The switch is on here too, yet in a system folder the command neither asks nor deletes,
        // so the document, its file and its row remain.
        QTest::newRow("system folder") << 1 << -1 << false;
    }

    void eliminarEnServidorOnlyInUserFolders()
    {
        QFETCH(int, folder);
        QFETCH(int, reply);
        QFETCH(bool, deleted);
        build(true);
        show(folder);
        const int id = folder == kUser ? numbered_ : pendingA_;
        select({id});
        if (reply >= 0) {
            notes_->answer(static_cast<Notifier::Button>(reply));
        }
        trigger("EliminarImagenenServidor1");

        QCOMPARE(notes_->texts(Kind::Question),
                 reply >= 0 ? QStringList{QStringLiteral(
                                  "Seguro desea Eliminar las imagenes seleccionadas?")}
                            : QStringList{});
        QCOMPARE(count(QStringLiteral("SCAN0002 where id=%1").arg(id)),
                 deleted ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(QFile::exists(catalogue_.imageFile(id)), !deleted);
        // The refresh callback is not used by this command, as the next check shows, so the row of
        // a deleted document has to leave the model directly.
        QCOMPARE(listed(id), !deleted);
        QCOMPARE(refreshes_, 0);
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included
// after it; without that its meta-object would be undefined when linking.
QTEST_MAIN(TestImageListCommands)
#include "test_image_list_commands.moc"
