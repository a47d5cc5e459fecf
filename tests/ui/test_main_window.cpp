// The main window on a real catalogue, built by the start-up's own code: its steps, its first
// showing, its close, its commands and its accessible names.
#include "common/clock.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "common/text_routines.h"
#include "support/statements.h"
#include "support/window_fixture.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"
#include "ui/main/window_progress_bar.h"
#include "ui/shared/icon_lists.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

// Settings section that holds the icon size and the two web hosts. The cases write it before they
// open the session, so the values are in place when the window starts.
const QString kConfiguracion = QStringLiteral("CONFIGURACION");

QString accessibleName(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("<none>");
}

} // namespace

// Receives the addresses the program hands to the system's browser.
class BrowserStandIn : public QObject {
    Q_OBJECT

public:
    // Kept in order of arrival and compared as a whole list, so an address opened twice fails as
    // well as a wrong one.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by the name "open" through the meta-object system. It has to
    // stay a slot taking one QUrl, and renaming it would break webPages at run time, not at
    // compile time.
    void open(const QUrl& url) { opened.append(url); }
};

// Each case follows one path: settings are written, newSession() opens the databases, start()
// builds the window on them, and cleanup() takes both down in reverse. Settings or rows that the
// start-up has to see must therefore be in place before start(). A function with a _data twin runs
// once per row, with init() and cleanup() around each row.
class TestMainWindow : public QObject {
    Q_OBJECT

    // Settings and working folders of their own: every case is a first start.
    test::WindowFixture fixture_{{.homePerCase = true}};
    // Null until start() and again after cleanup(). It owns the window and through it every
    // control that control() returns, so those pointers die with it.
    std::unique_ptr<TPrincipal> principal_;

    // A new catalogue and reference database, each after its statements.
    bool newSession(const QStringList& catalogueStatements = {},
                    const QStringList& referenceStatements = {})
    {
        // A plain bool is returned because QVERIFY can only leave a void function. The cases wrap
        // the call in QVERIFY, so they stop here before a window is built on a session that did
        // not open.
        if (!fixture_.openSession()) {
            return false;
        }
        // After the session's own start-up, as the window's start-up comes next.
        for (const QString& statement : catalogueStatements) {
            fixture_.exec(statement);
        }
        for (const QString& statement : referenceStatements) {
            // The reference database is a second connection, so its statements need the free
            // test::exec with that connection named. Mixing up the two lists would run a statement
            // against the wrong tables.
            test::exec(fixture_.reference(), statement);
        }
        return true;
    }

    // The splash is handed over for good: the caller's pointer is empty afterwards. If a window
    // already exists, the assignment destroys it only after the new one is built, so a case that
    // starts twice resets principal_ first.
    void start(std::unique_ptr<Tinicio> splash = {})
    {
        principal_ = abrirPrincipal(fixture_.session(), false, std::move(splash));
    }

    // Searches all descendants by object name and type, and gives null when either differs. Most
    // callers dereference the result at once, so a renamed control crashes the case. Actions are
    // not widgets and need the type spelled out, as in control<QAction>(name).
    template <typename T = QWidget> T* control(const QString& name) const
    {
        return principal_->findChild<T*>(name);
    }

    // A pending image dated today, filed in `folder` when one is given.
    void addImage(int id, int folder = 0) const
    {
        // The first arg() replaces both places marked %1, and the next one fills %2 with the date.
        // addImage(3) thus stores id 3 and numero 'F-3'. The date comes from Clock, the same
        // source a case can replace, not from the system.
        fixture_.exec(QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,"
                                     "pais,declarante,observaciones,Enviado,Recibido,MsgError,"
                                     "Importe,md5,NomImgDNA) values (%1,0,1,'F-%1','','%2',858,0,"
                                     "'','19000101','19000101','',0,'','')")
                          .arg(id)
                          .arg(Clock::today().toString(QStringLiteral("yyyyMMdd"))));
        // Zero stands for "no folder" and leaves the link table alone, so the image can only turn
        // up in lists that do not depend on filing.
        if (folder != 0) {
            fixture_.exec(
                QStringLiteral("insert into SCAN0004 (id_imagen,id_carpeta) values (%1,%2)")
                    .arg(id)
                    .arg(folder));
        }
    }

    [[nodiscard]] QAbstractItemView* arbol() const
    {
        return control<QAbstractItemView>(QStringLiteral("arbol"));
    }
    // Counts the model's top-level rows, not what is painted, so it also works before the window
    // has been shown.
    [[nodiscard]] int listed() const
    {
        return control<QAbstractItemView>(QStringLiteral("imagenes"))->model()->rowCount();
    }

private slots:
    // Runs once. A failure here makes Qt Test skip every case, with the fixture's own error as the
    // message.
    void initTestCase() { QVERIFY2(fixture_.start(), qPrintable(fixture_.error())); }

    void init() { fixture_.beginCase(); }

    // Qt Test runs this after every row, failed ones included. The window goes first because it
    // was built on the session that is closed next. Restoring the clock undoes the fixed date of
    // splash(), which would otherwise leak into later cases.
    void cleanup()
    {
        principal_.reset();
        fixture_.close();
        Clock::restore();
    }

    // The three working folders are made and told about on the first start only.
    void workingFoldersToldOnce()
    {
        QVERIFY(newSession());
        start();
        const QStringList first = fixture_.notes().errors();
        // The texts are compared letter for letter and in order. Only the second one carries the
        // accent in "configuró", and that difference is part of what is expected.
        QCOMPARE(first, (QStringList{QStringLiteral("No se configuro directorio temporal en INI"),
                                     QStringLiteral("No se configuró directorio IN en INI"),
                                     QStringLiteral("No se configuro directorio Out en INI")}));
        fixture_.notes().clear();
        // The first window is gone before the second is built. Leaving this to the assignment
        // inside start() would have both alive during the second start-up.
        principal_.reset();
        start();
        // No message of any kind is allowed the second time, not just no error, because the first
        // start has already stored the folders.
        QCOMPARE(fixture_.notes().messages().size(), std::size_t{0});
        for (const QString& key :
             {QStringLiteral("TEMP"), QStringLiteral("IN"), QStringLiteral("OUT")}) {
            // Each key holds the current folder plus its own name, so TEMP ends in "/TEMP". These
            // are the values that keep the second start silent.
            QCOMPARE(leo_ini({}, QStringLiteral("DIRECTORIOS"), key),
                     QDir::currentPath() + QLatin1Char('/') + key);
        }
    }

    void panelWidths_data()
    {
        QTest::addColumn<QString>("storedTree");
        QTest::addColumn<QString>("storedPreview");
        QTest::addColumn<int>("tree");
        QTest::addColumn<int>("preview");
        // The two numbers are the widths used when nothing usable is stored. A stored zero counts
        // the same as no value.
        QTest::newRow("none stored: the designed widths") << QString() << QString() << 229 << 411;
        QTest::newRow("zero: the designed widths")
            << QStringLiteral("0") << QStringLiteral("0") << 229 << 411;
        // The leading blank is how a two-digit width is written at close, so this row also proves
        // that the padded form can be read back.
        QTest::newRow("narrow, as stored")
            << QStringLiteral(" 95") << QStringLiteral(" 95") << 95 << 95;
        QTest::newRow("wide") << QStringLiteral("300") << QStringLiteral("520") << 300 << 520;
    }

    // The widths come back at start-up and are stored at close right-aligned in three places.
    void panelWidths()
    {
        QFETCH(QString, storedTree);
        QFETCH(QString, storedPreview);
        QFETCH(int, tree);
        QFETCH(int, preview);
        const QString section = QStringLiteral("Principal");
        // Stored before the session and the window exist, since the widths are applied while the
        // window comes up.
        salvo_ini({}, section, QStringLiteral("ArbolWidth"), storedTree);
        salvo_ini({}, section, QStringLiteral("Panel5Width"), storedPreview);
        QVERIFY(newSession());
        start();
        // Wide enough for the largest row, whose two panels take 300 + 520 = 820 pixels. In a
        // narrower window the layout could squeeze them and the check would measure that instead.
        principal_->resize(1280, 800);
        principal_->show();
        QCOMPARE(principal_->carpetas().treeWidth(), tree);
        QCOMPARE(principal_->carpetas().previewWidth(), preview);
        // An explicit close, because destroying the window in cleanup() sends no close event.
        principal_->close();
        // A field width of three turns 95 into " 95" and leaves 229 as it is. The designed widths
        // are stored too, even when nothing was stored before.
        QCOMPARE(leo_ini({}, section, QStringLiteral("ArbolWidth")),
                 QStringLiteral("%1").arg(tree, 3));
        QCOMPARE(leo_ini({}, section, QStringLiteral("Panel5Width")),
                 QStringLiteral("%1").arg(preview, 3));
    }

    void firstActivation_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("rows");
        QTest::newRow("the first system folder")
            << true << QStringLiteral("Pendientes de envío") << 1;
        // With SCAN0003 emptied the root has no child. The expected selection is then an empty
        // text, which is what an invalid index yields when its data is read as a string.
        QTest::newRow("a root without folders") << false << QString() << 0;
    }

    // The first showing selects the root's first child and lists it; without one, nothing.
    void firstActivation()
    {
        QFETCH(bool, folders);
        QFETCH(QString, selected);
        QFETCH(int, rows);
        QVERIFY(newSession(folders ? QStringList()
                                   : QStringList{QStringLiteral("delete from SCAN0003")}));
        // The image is added before the start and filed nowhere. It still counts as pending, which
        // gives the one row expected after the first showing.
        addImage(1);
        start();
        // Building the window lists nothing; the rows appear only through show(). This check
        // separates the two steps.
        QCOMPARE(listed(), 0);
        principal_->show();
        QCOMPARE(arbol()->currentIndex().data().toString(), selected);
        QCOMPARE(listed(), rows);
        // Only the first showing does it.
        arbol()->setCurrentIndex({});
        // The selection has just been cleared, so a second run of the first-showing step would
        // give the tree a valid current index again.
        principal_->hide();
        principal_->show();
        QVERIFY(!arbol()->currentIndex().isValid());
    }

    // A click on a folder lists it; coming back to the "Carpetas" tab lists it again.
    void folderClickAndChangeOfTab()
    {
        QVERIFY(newSession());
        // Created before start(), so that the tree already contains the folder when the window
        // builds it. The returned id files images 1 and 3 below.
        const int clientes = fixture_.session()
                                 .catalogue()
                                 .folders.agregar_carpeta(0, QStringLiteral("Clientes"))
                                 .id;
        addImage(1, clientes);
        addImage(2);
        start();
        principal_->resize(1280, 800);
        principal_->show();
        // Both images are counted, the one filed in "Clientes" as well: filing does not take an
        // image off the pending list.
        QCOMPARE(listed(), 2); // the pending folder
        // The recursive flag makes the search go down from the first top-level row, so the folder
        // is found at whatever depth it sits. The limit of one hit is enough because the name is
        // used once.
        const QModelIndexList found = arbol()->model()->match(
            arbol()->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Clientes"), 1,
            Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        // Brings the row into view first, since visualRect() only gives a clickable place for a
        // row that is laid out.
        arbol()->scrollTo(found.first());
        // Item views receive mouse events on their viewport, and visualRect() is given in the
        // viewport's coordinates, so both have to be used together.
        QTest::mouseClick(arbol()->viewport(), Qt::LeftButton, {},
                          arbol()->visualRect(found.first()).center());
        QCOMPARE(listed(), 1);

        // Written straight to the database, unseen by the window. The count stays at 1 until
        // something lists the folder again, which makes a new listing visible as a change from 1
        // to 2.
        addImage(3, clientes);
        QCOMPARE(listed(), 1);
        auto* tabs = control<QTabWidget>(QStringLiteral("PageControl1"));
        // Leaving the tab must not list again; only the return below may raise the count.
        tabs->setCurrentIndex(1);
        QCOMPARE(listed(), 1);
        tabs->setCurrentIndex(0);
        QCOMPARE(listed(), 2);
    }

    // A step that fails after the connections is shown, the rest are skipped, and the window
    // still opens.
    void startupErrorLeavesTheWindowOpen()
    {
        // The table is dropped after the session has opened without trouble, so the failure falls
        // within the window's own start-up.
        QVERIFY(newSession({}, {QStringLiteral("drop table DUA00150")}));
        start();
        // On a first start the three messages about working folders would normally come as well,
        // making four. Exactly one shows that those steps were skipped after the failure.
        QCOMPARE(fixture_.notes().errors().size(), 1);
        QVERIFY2(fixture_.notes().errors().constFirst().startsWith(
                     QStringLiteral("No se pudo abrir la base de datos de Aduana")),
                 qPrintable(fixture_.notes().errors().constFirst()));
        QVERIFY(principal_);
        principal_->show();
        QVERIFY(principal_->isVisible());
        // The first showing still runs its course and clears the flag, although the start-up was
        // cut short.
        QVERIFY(!principal_->primera());
    }

    void iconSizes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pixels");
        // Each of the first two rows starts from the opposite size, 16 to 32 here and 32 to 16 in
        // the next, so the call has to make a real change to pass.
        QTest::newRow("medianos") << QStringLiteral("1") << 0 << 32;
        QTest::newRow("pequeños") << QString() << 1 << 16;
        // Values other than 0 and 1 are ignored: 2 leaves the stored 16, and -1 below leaves the
        // default 32.
        QTest::newRow("other value keeps the stored size") << QStringLiteral("1") << 2 << 16;
        QTest::newRow("negative keeps the default") << QString() << -1 << 32;
    }

    // The setting's size at start-up, then a change by `seteo_iconos`.
    void iconSizes()
    {
        QFETCH(QString, stored);
        QFETCH(int, size);
        QFETCH(int, pixels);
        salvo_ini({}, kConfiguracion, QStringLiteral("ICONOS"), stored);
        QVERIFY(newSession());
        start();
        // Only a stored "1" means small icons at start-up; an empty setting gives the large ones.
        const int atStart = stored == QStringLiteral("1") ? 16 : 32;
        QCOMPARE(control<QToolBar>(QStringLiteral("ToolBar2"))->iconSize(),
                 QSize(atStart, atStart));
        principal_->seteo_iconos(size);
        QCOMPARE(control<QToolBar>(QStringLiteral("ToolBar2"))->iconSize(), QSize(pixels, pixels));
        // The tool bar, the tabs and the tree follow one setting, so all three are checked after
        // the change.
        QCOMPARE(control<QTabWidget>(QStringLiteral("PageControl1"))->iconSize(),
                 QSize(pixels, pixels));
        QCOMPARE(arbol()->iconSize(), QSize(pixels, pixels));
    }

    void webPages_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("opened"); // empty: an error naming its field instead
        // The setting holds only a host. The scheme is added for both pages, and the fixed path
        // for Web DNA alone; Norvalia opens the bare host.
        QTest::newRow("Web DNA") << QStringLiteral("ToolButton15") << QStringLiteral("WEB_DNA")
                                 << QStringLiteral("aduana.example")
                                 << QStringLiteral("https://aduana.example/luciaxmenunuevo/"
                                                   "globales.menues.inicio.aspx");
        // A port is accepted as part of the host and kept in the address.
        QTest::newRow("Web DNA with port")
            << QStringLiteral("ToolButton15") << QStringLiteral("WEB_DNA")
            << QStringLiteral("aduana.example:8443")
            << QStringLiteral(
                   "https://aduana.example:8443/luciaxmenunuevo/globales.menues.inicio.aspx");
        QTest::newRow("Norvalia") << QStringLiteral("ToolButton14")
                                  << QStringLiteral("WEB_NORVALIA")
                                  << QStringLiteral("norvalia.example")
                                  << QStringLiteral("https://norvalia.example");
        QTest::newRow("Web DNA without host")
            << QStringLiteral("ToolButton15") << QStringLiteral("WEB_DNA") << QString()
            << QString();
        QTest::newRow("Norvalia without host")
            << QStringLiteral("ToolButton14") << QStringLiteral("WEB_NORVALIA") << QString()
            << QString();
        // With the fixed path appended, this text would open a page on otro.example and push the
        // path into its query, so it is refused.
        QTest::newRow("a path is not a host")
            << QStringLiteral("ToolButton15") << QStringLiteral("WEB_DNA")
            << QStringLiteral("otro.example/phish?x=") << QString();
        // In a URL everything before "@" is user information, so this text would lead to
        // otro.example although it begins with the other name.
        QTest::newRow("user info is not a host")
            << QStringLiteral("ToolButton14") << QStringLiteral("WEB_NORVALIA")
            << QStringLiteral("aduana.example@otro.example") << QString();
    }

    void webPages()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, host);
        QFETCH(QString, opened);
        salvo_ini({}, kConfiguracion, key, host);
        QVERIFY(newSession());
        start();
        // The first start has already reported its working folders. Without clearing, the counts
        // below would include those messages.
        fixture_.notes().clear();
        BrowserStandIn browser;
        // The handler covers only the https scheme, so an address with any other scheme would not
        // be recorded here.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        control<QAction>(action)->trigger();
        // Removed before the checks, because a failing QVERIFY or QCOMPARE returns at once and
        // would skip it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        if (opened.isEmpty()) {
            QVERIFY(browser.opened.isEmpty());
            QCOMPARE(fixture_.notes().errors().size(), 1);
            // The message names the configuration dialog's field, not the setting's key.
            const QString error = fixture_.notes().errors().constFirst();
            const QString field = action == QLatin1String("ToolButton14")
                                      ? QStringLiteral("\"Servidor Norvalia:\"")
                                      : QStringLiteral("\"Servidor Web DNA:\"");
            QVERIFY2(error.contains(field) && !error.contains(key), qPrintable(error));
        } else {
            QCOMPARE(fixture_.notes().messages().size(), std::size_t{0});
            QCOMPARE(browser.opened, QList<QUrl>{QUrl(opened)});
        }
    }

    void statusLineShowsItsWholeText_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("click") << false;
        QTest::newRow("keyboard") << true;
    }

    void statusLineShowsItsWholeText()
    {
        QFETCH(bool, byKeyboard);
        QVERIFY(newSession());
        start();
        fixture_.notes().clear();
        // The text has 226 characters, far more than a label of 233 pixels can show, so reading it
        // in full requires the message.
        const QString text =
            QStringLiteral("Sin conexion al Servidor: ") + QString(200, QLatin1Char('x'));
        principal_->setEstado(text);
        principal_->show();
        auto* estado = control<QLabel>(QStringLiteral("estado"));
        // The label keeps its width whatever its text; a long status must not stretch the window.
        QCOMPARE(estado->width(), 233);
        if (byKeyboard) {
            estado->setFocus();
            QTest::keyClick(estado, Qt::Key_Space);
        } else {
            QTest::mouseClick(estado, Qt::LeftButton);
        }
        // Exactly one information message with the uncut text is expected, by mouse as well as by
        // keyboard.
        QCOMPARE(fixture_.notes().texts(test::RecordingNotifier::Message::Kind::Information),
                 QStringList{text});
    }

    void accessibleNames()
    {
        QVERIFY(newSession());
        start();
        const auto* toolBar = control<QToolBar>(QStringLiteral("ToolBar2"));
        const QStringList toolButtons{QStringLiteral("ToolButton7"), QStringLiteral("ToolButton8"),
                                      QStringLiteral("ToolButton10"),
                                      QStringLiteral("ToolButton14"),
                                      QStringLiteral("ToolButton15")};
        QStringList names;
        for (const QString& name : toolButtons) {
            // An action is not a widget. The name a screen reader reads belongs to the button the
            // tool bar made for it, which widgetForAction() returns.
            names << accessibleName(toolBar->widgetForAction(control<QAction>(name)));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Agregar"), QStringLiteral("Escanear"),
                                     QStringLiteral("Enviar Imagenes"), QStringLiteral("Norvalia"),
                                     QStringLiteral("Web DNA")}));
        names.clear();
        for (const QString& menu : {QStringLiteral("Archivo1"), QStringLiteral("AgregarImagen1"),
                                    QStringLiteral("Declarantes1")}) {
            names << accessibleName(control<QMenu>(menu));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Archivo"), QStringLiteral("Agregar Imagen"),
                                     QStringLiteral("Declarantes")}));
        const auto* tabs = control<QTabWidget>(QStringLiteral("PageControl1"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Carpetas"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Busqueda"));
        // The page inside each tab needs a name of its own; the caption on the tab does not give
        // it one.
        QCOMPARE(accessibleName(tabs->widget(0)), QStringLiteral("Carpetas"));
        QCOMPARE(accessibleName(tabs->widget(1)), QStringLiteral("Busqueda"));
        QCOMPARE(accessibleName(control(QStringLiteral("estado"))), QStringLiteral("Estado"));
        QCOMPARE(accessibleName(control(QStringLiteral("barra"))), QStringLiteral("Progreso"));
        // isHidden() tells whether the bar itself was hidden. isVisible() would prove nothing,
        // being false for every control while the window has not been shown.
        QVERIFY(control(QStringLiteral("barra"))->isHidden());
    }

    void menuCommands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("Desde Archivo")
            << QStringLiteral("DesdeArchivo1") << QStringLiteral("Desde Archivo")
            << QKeySequence(Qt::Key_F3);
        QTest::newRow("Desde Scanner")
            << QStringLiteral("DesdeScanner1") << QStringLiteral("Desde Scanner")
            << QKeySequence(Qt::CTRL | Qt::Key_F3);
        QTest::newRow("Configuracion")
            << QStringLiteral("Configuracion1") << QStringLiteral("Configuracion")
            << QKeySequence(Qt::Key_F4);
        QTest::newRow("Nuevo") << QStringLiteral("Nuevo1") << QStringLiteral("Nuevo")
                               << QKeySequence();
        QTest::newRow("Modificar")
            << QStringLiteral("Modificar3") << QStringLiteral("Modificar") << QKeySequence();
        QTest::newRow("Eliminar") << QStringLiteral("Eliminar2") << QStringLiteral("Eliminar")
                                  << QKeySequence();
        // Two actions share this caption, but only the one in the menu carries F6. If both had the
        // key, Qt would treat it as ambiguous and trigger neither.
        QTest::newRow("Enviar Imagenes") << QStringLiteral("ToolButton10")
                                         << QStringLiteral("Enviar Imagenes") << QKeySequence();
        QTest::newRow("Enviar Imagenes in the menu")
            << QStringLiteral("EnviarImagenes1") << QStringLiteral("Enviar Imagenes")
            << QKeySequence(Qt::Key_F6);
    }

    // Captions and keys; every entry is shown and active.
    void menuCommands()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QVERIFY(newSession());
        start();
        const auto* action = control<QAction>(name);
        QVERIFY(action);
        // The "&" only marks the mnemonic, and its place is checked in menusHaveMnemonics(), so it
        // is stripped before comparing. text() returns a copy, which leaves the action unchanged.
        QCOMPARE(action->text().remove(QLatin1Char('&')), caption);
        // For rows with an empty sequence this requires that the action has no shortcut at all.
        QCOMPARE(action->shortcut(), shortcut);
        QVERIFY(action->isEnabled());
        QVERIFY(action->isVisible());
    }

    // Every entry of the window's menus, the lists' popups among them, is reached by its own
    // letter.
    void menusHaveMnemonics()
    {
        QVERIFY(newSession());
        start();
        // A work list: the menu bar and the two popups go in first, and every submenu found is
        // added at the end, so nested menus are checked to any depth.
        QList<const QWidget*> menus{principal_->menuBar()};
        for (const char* popup : {"PopupMenu1", "PopupMenu2"}) {
            menus << control<QMenu>(QString::fromLatin1(popup));
            QVERIFY2(menus.back() != nullptr, popup);
        }
        while (!menus.isEmpty()) {
            const QWidget* menu = menus.takeFirst();
            // Started afresh for each menu, since a letter has to be unique only among the entries
            // open together.
            QSet<QChar> letters;
            for (const QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    continue;
                }
                const QString text = action->text();
                const qsizetype amp = text.indexOf(QLatin1Char('&'));
                // The bounds are tested before the character is read. A text without "&", one
                // ending in it, or a literal "&&" fails here.
                QVERIFY2(amp >= 0 && amp + 1 < text.size() && text[amp + 1].isLetter(),
                         qPrintable(text));
                // Letter keys choose an entry regardless of case, so "A" and "a" count as the same
                // letter.
                const QChar letter = text[amp + 1].toLower();
                QVERIFY2(!letters.contains(letter), qPrintable(text));
                letters.insert(letter);
                if (action->menu() != nullptr) {
                    menus << action->menu();
                }
            }
        }
    }

    // Every picture the window uses is drawn, theme or none.
    void pictures()
    {
        for (int number = 0; number <= 7; ++number) {
            // An icon without a picture yields a null pixmap. The number is printed on failure, as
            // the loop would otherwise not tell which one is missing.
            QVERIFY2(!treePicture(number).pixmap(16, 16).isNull(),
                     qPrintable(QString::number(number)));
        }
        // The values are listed by hand because an enum cannot be walked; a new command icon has
        // to be added here to be checked.
        for (const CommandIcon command :
             {CommandIcon::Agregar, CommandIcon::Escanear, CommandIcon::Enviar, CommandIcon::Web,
              CommandIcon::Configuracion, CommandIcon::Carpetas, CommandIcon::Busqueda}) {
            QVERIFY(!commandIcon(command).pixmap(32, 32).isNull());
        }
        QVERIFY(!programIcon().pixmap(64, 64).isNull());
        QVERIFY(!holidayIcon().pixmap(32, 32).isNull());
    }

    // The bar the document record moves shows only while work is under way, and outlives the
    // window harmlessly.
    void progressBar()
    {
        QVERIFY(newSession());
        start();
        auto* barra = control<QProgressBar>(QStringLiteral("barra"));
        // The adapter stands between the document code and the widget. It is given the bar but
        // does not own it; the window does.
        WindowProgressBar adapter(barra);
        QVERIFY(barra->isHidden());
        // Step 3 of 4 is 3 * 100 / 4 = 75 on a bar that runs to 100, and the first step also
        // brings the bar out.
        avanzo_barra(3, 4, &adapter);
        QCOMPARE(barra->value(), 75);
        QVERIFY(!barra->isHidden());
        // A step beyond the total, 5 of 4, is the sign that the work is over and hides the bar.
        avanzo_barra(5, 4, &adapter);
        QVERIFY(barra->isHidden());
        // The bar is destroyed with its window while the adapter lives on. The next step must not
        // touch the old widget, and the maximum still reads 100.
        principal_.reset();
        avanzo_barra(1, 4, &adapter);
        QCOMPARE(adapter.maximum(), 100);
    }

    void splash_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("fiestas");
        QTest::newRow("20 December") << QDate(2026, 12, 20) << true;
        QTest::newRow("7 January") << QDate(2027, 1, 7) << false;
    }

    // The splash's controls, and its release when the window is first shown.
    void splash()
    {
        QFETCH(QDate, today);
        QFETCH(bool, fiestas);
        // The date is captured by value because the source stays in force until cleanup() restores
        // the clock, after this function's variables are gone.
        Clock::setSource([today] { return QDateTime(today, QTime(9, 0)); });
        auto made = std::make_unique<Tinicio>();
        // Ownership passes to start() further down, so this pointer only watches: it turns null by
        // itself when the splash is destroyed.
        QPointer<Tinicio> splash = made.get();
        QCOMPARE(splash->objectName(), QStringLiteral("inicio"));
        QCOMPARE(splash->windowTitle(), QStringLiteral("Envio de Imagenes DNA"));
        QCOMPARE(splash->findChild<QLabel*>(QStringLiteral("version"))->text(),
                 QStringLiteral("Version ") + program::versionText());
        QCOMPARE(splash->findChild<QLabel*>(QStringLiteral("opsys"))->text(),
                 QString::number(QSysInfo::WordSize));
        // Asked relative to the splash, which is not on screen yet; isVisible() would be false for
        // both dates.
        QCOMPARE(splash->findChild<QLabel*>(QStringLiteral("fiestas"))->isVisibleTo(splash),
                 fiestas);
        splash->show();

        QVERIFY(newSession());
        start(std::move(made));
        // Still alive after the start-up and showing the last status set. It is released by the
        // first showing, not by the end of start().
        QVERIFY(splash);
        QCOMPARE(splash->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
                 QStringLiteral("Conectando al servidor de Imagenes ..."));
        QVERIFY(principal_->primera());
        principal_->show();
        QVERIFY(!principal_->primera());
        QVERIFY(!splash);
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc file is included after it
// because the classes with Q_OBJECT are declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
