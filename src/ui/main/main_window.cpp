/*
 * Builds the main window and routes its commands: menu, tool bar and list requests go to the
 * command objects, and what those report comes back here to refresh the folder list, the status
 * line and the notices. The constructor wires everything, in an order where each step uses members
 * set by earlier ones. The first show runs FormActivate(), which ends the start-up, and closing
 * runs FormClose(), which saves the panel widths. startIntake() adds the intake folder's label and
 * runner separately, so code that touches intake_ must allow for its absence.
 */
#include "ui/main/main_window.h"

#include "catalogue/configuration_settings.h"
#include "catalogue/system_folders.h"
#include "common/clock.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/settings_store.h"
#include "document/document_record.h"
#include "session/program_session.h"
#include "ui/configuration/configuration_command.h"
#include "ui/declarants/declarant_commands.h"
#include "ui/editor/editor_commands.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/images/image_list_commands.h"
#include "ui/images/image_list_view.h"
#include "ui/main/background_reading.h"
#include "ui/main/intake_runner.h"
#include "ui/main/splash_window.h"
#include "ui/main/status_label.h"
#include "ui/main/web_commands.h"
#include "ui/main/window_progress_bar.h"
#include "ui/search/search_tab.h"
#include "ui/shared/command_guard.h"
#include "ui/shared/connect_command.h"
#include "ui/shared/icon_lists.h"
#include "ui/submission/submission_command.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <utility>

namespace tramidoc::ui {

namespace {

const QString kPrincipal = QStringLiteral("Principal");
const QString kArbolWidth = QStringLiteral("ArbolWidth");
const QString kPanel5Width = QStringLiteral("Panel5Width");

// A stored width; 0 when there is none or it is not a number.
int storedWidth(const QString& key)
{
    // Removes the padding that widthText() puts in front of short numbers.
    return leo_ini({}, kPrincipal, key).trimmed().toInt();
}

// The width as the settings have always kept it: right-aligned in at least three characters.
QString widthText(int width)
{
    return formats::integer(width).rightJustified(3, QLatin1Char(' '));
}

// A menu named for tests and, without its "&", for screen readers.
QMenu* named(QMenu* menu, const QString& name)
{
    menu->setObjectName(name);
    // The "&" only marks the access key and would otherwise be part of the spoken name: "&Archivo"
    // becomes "Archivo".
    menu->setAccessibleName(QString(menu->title()).remove(QLatin1Char('&')));
    return menu;
}

} // namespace

TPrincipal::TPrincipal(const CatalogueArea& catalogue, const DocumentArea& document,
                       const ReferenceLists& references, CustomsArea customs,
                       bool eliminarEnServidor, QWidget* parent)
    : QMainWindow(parent), catalogue_(catalogue), document_(document), references_(references),
      customs_(std::move(customs))
{
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(QStringLiteral("Envio de Imagenes DNA"));
    setAccessibleName(windowTitle());
    setWindowIcon(programIcon());
    resize(1024, 700);
    // The command objects come before the tabs, menu and tool bar, whose connections take these
    // pointers as receivers or use them when a command runs.
    declarantes_ = new DeclarantCommands(customs_, references_, this);
    editor_ = new EditorCommands(document_, references_, customs_, this);
    configuracion_ = new ConfigurationCommand(catalogue_, document_, references_, this);
    // Wherever "Configuracion" was opened from (a command that found a setting missing too).
    connect(configuracion_, &ConfigurationCommand::configured, this, &TPrincipal::configured);
    lectura_ = new BackgroundReading(catalogue_, this);
    buildTabs(eliminarEnServidor);
    // Comes after buildTabs() and before buildMenu() and buildToolBar(), which connect to envio_.
    // The callback reads carpetas_ when it is called and runs the same step as returning to the
    // folder tab.
    envio_ = new SubmissionCommand(
        document_, references_, customs_, [this] { carpetas_->arbolClick(); }, this);
    // Needs no step afterwards: editorClosed() already reloads the folder list.
    connectListToEditor(carpetas_->imageCommands(), {});
    connect(editor_, &EditorCommands::editorClosed, this, &TPrincipal::editorClosed);
    buildMenu();
    buildToolBar();
    buildStatusLine();
    // Sets sizes on the tool bar, the tabs and the tree, so all three must exist by now.
    seteo_iconos(static_cast<int>(IconSize::Medianos));
    // Sized now, before a platform window exists: some platforms cannot take new size hints.
    layout()->activate();
}

// Defined here because splash_ is a unique_ptr, whose deletion needs the complete Tinicio type.
TPrincipal::~TPrincipal() = default;

QAction* TPrincipal::command(const QString& name, const QString& caption, const QIcon& icon)
{
    // The window is the parent and deletes the action; menus and tool bars only refer to it.
    auto* action = new QAction(icon, caption, this);
    action->setObjectName(name);
    return action;
}

// Shared by the menu entry and the tool bar button, so both run the same command in the same way.
void TPrincipal::connectDesdeArchivo(QAction* action)
{
    connectCommand(action, &QAction::triggered, editor_, &EditorCommands::desdeArchivo);
}

void TPrincipal::connectDesdeScanner(QAction* action)
{
    connectCommand(action, &QAction::triggered, editor_, &EditorCommands::desdeScanner);
}

void TPrincipal::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    bar->setAccessibleName(QStringLiteral("Menú principal"));
    // A menu entry with its picture and its key.
    const auto menuEntry = [this](QMenu* menu, const QString& name, const QString& caption,
                                  CommandIcon icon, const QKeySequence& key) {
        QAction* action = command(name, caption, commandIcon(icon));
        action->setShortcut(key);
        menu->addAction(action);
        return action;
    };

    QMenu* archivo = named(bar->addMenu(QStringLiteral("&Archivo")), QStringLiteral("Archivo1"));
    QMenu* agregar = named(
        archivo->addMenu(commandIcon(CommandIcon::Agregar), QStringLiteral("Agregar &Imagen")),
        QStringLiteral("AgregarImagen1"));
    connectDesdeArchivo(menuEntry(agregar, QStringLiteral("DesdeArchivo1"),
                                  QStringLiteral("Desde &Archivo"), CommandIcon::Agregar,
                                  QKeySequence(Qt::Key_F3)));
    connectDesdeScanner(menuEntry(agregar, QStringLiteral("DesdeScanner1"),
                                  QStringLiteral("Desde &Scanner"), CommandIcon::Escanear,
                                  QKeySequence(Qt::CTRL | Qt::Key_F3)));

    connect(menuEntry(archivo, QStringLiteral("EnviarImagenes1"),
                      QStringLiteral("&Enviar Imagenes"), CommandIcon::Enviar,
                      QKeySequence(Qt::Key_F6)),
            &QAction::triggered, envio_, &SubmissionCommand::enviarImagenes);

    QMenu* declarantes =
        named(archivo->addMenu(QStringLiteral("&Declarantes")), QStringLiteral("Declarantes1"));
    // One row for each declarant command: object name, caption and the method to run. They have
    // neither picture nor key, so they go through command() and not menuEntry.
    const struct {
        const char* name;
        const char* caption;
        void (DeclarantCommands::*run)();
    } declarantCommands[] = {
        {"Nuevo1", "&Nuevo", &DeclarantCommands::nuevo},
        {"Modificar3", "&Modificar", &DeclarantCommands::modificar},
        {"Eliminar2", "&Eliminar", &DeclarantCommands::eliminar},
    };
    for (const auto& entry : declarantCommands) {
        // The captions are read as UTF-8, so an accented letter may be added to the table; the
        // object names must stay within Latin-1.
        QAction* action =
            command(QString::fromLatin1(entry.name), QString::fromUtf8(entry.caption));
        connectCommand(action, &QAction::triggered, declarantes_, entry.run);
        declarantes->addAction(action);
    }

    connectCommand(menuEntry(archivo, QStringLiteral("Configuracion1"),
                             QStringLiteral("&Configuracion"), CommandIcon::Configuracion,
                             QKeySequence(Qt::Key_F4)),
                   &QAction::triggered, this, &TPrincipal::configuracion);
}

void TPrincipal::buildToolBar()
{
    ToolBar2_ = addToolBar(QStringLiteral("Barra de herramientas"));
    ToolBar2_->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2_->setAccessibleName(QStringLiteral("Barra de herramientas"));
    ToolBar2_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar2_->setMovable(false);
    ToolBar2_->setFloatable(false);

    // The buttons have actions of their own, with their own object names and without keys. The
    // same key on two actions of one window would be ambiguous to Qt and trigger neither.
    QAction* agregar = command(QStringLiteral("ToolButton7"), QStringLiteral("Agregar"),
                               commandIcon(CommandIcon::Agregar));
    connectDesdeArchivo(agregar);
    QAction* escanear = command(QStringLiteral("ToolButton8"), QStringLiteral("Escanear"),
                                commandIcon(CommandIcon::Escanear));
    connectDesdeScanner(escanear);
    QAction* enviar = command(QStringLiteral("ToolButton10"), QStringLiteral("Enviar Imagenes"),
                              commandIcon(CommandIcon::Enviar));
    connect(enviar, &QAction::triggered, envio_, &SubmissionCommand::enviarImagenes);
    QAction* norvalia = command(QStringLiteral("ToolButton14"), QStringLiteral("Norvalia"),
                                commandIcon(CommandIcon::Web));
    // The page is asked for at each click, not when the tool bar is built.
    connectCommand(norvalia, &QAction::triggered, this, [] { abrirPagina(norvaliaPage()); });
    QAction* webDna = command(QStringLiteral("ToolButton15"), QStringLiteral("Web DNA"),
                              commandIcon(CommandIcon::Web));
    connectCommand(webDna, &QAction::triggered, this, [] { abrirPagina(webDnaPage()); });

    ToolBar2_->addAction(agregar);
    ToolBar2_->addAction(escanear);
    ToolBar2_->addSeparator();
    ToolBar2_->addAction(enviar);
    ToolBar2_->addSeparator();
    ToolBar2_->addAction(norvalia);
    ToolBar2_->addAction(webDna);
    // widgetForAction() finds a button only once its action is on the bar, so this loop has to
    // follow the addAction() calls.
    for (QAction* action : {agregar, escanear, enviar, norvalia, webDna}) {
        QWidget* button = ToolBar2_->widgetForAction(action);
        button->setAccessibleName(action->text());
        button->setMinimumSize(86, 52);
        // Tool bar buttons take no focus by default; these have no menu entry to reach them by.
        button->setFocusPolicy(Qt::TabFocus);
    }
}

void TPrincipal::buildTabs(bool eliminarEnServidor)
{
    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName(QStringLiteral("PageControl1"));
    PageControl1_->setAccessibleName(QStringLiteral("Pestañas"));
    PageControl1_->setTabPosition(QTabWidget::South);
    PageControl1_->setDocumentMode(true);
    // The folder tab is built first because the search tab's callback reads its number filter. The
    // callback goes through the window's pointer each time, so it gets the filter as it is at that
    // moment.
    carpetas_ =
        new CarpetasTab(catalogue_, document_, references_, eliminarEnServidor, PageControl1_);
    busqueda_ = new SearchTab(
        catalogue_, document_, references_, eliminarEnServidor,
        [this] { return carpetas_->numberFilter(); }, PageControl1_);
    // A found document opens as a listed one does; the results then show what the editor left.
    connectListToEditor(busqueda_->imageCommands(), [this] { busqueda_->refreshResults(); });
    PageControl1_->addTab(carpetas_, commandIcon(CommandIcon::Carpetas),
                          QStringLiteral("Carpetas"));
    PageControl1_->addTab(busqueda_, commandIcon(CommandIcon::Busqueda),
                          QStringLiteral("Busqueda"));
    carpetas_->setAccessibleName(QStringLiteral("Carpetas"));
    busqueda_->setAccessibleName(QStringLiteral("Busqueda"));
    // Connected after both tabs are added: adding the first tab to an empty QTabWidget already
    // emits currentChanged, which would run arbolClick() in the middle of construction.
    connectCommand(PageControl1_, &QTabWidget::currentChanged, this,
                   &TPrincipal::PageControl1Change);
    setCentralWidget(PageControl1_);
}

void TPrincipal::buildStatusLine()
{
    QStatusBar* panel = statusBar();
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setSizeGripEnabled(false);
    estado_ = new StatusLabel(panel);
    estado_->setObjectName(QStringLiteral("estado"));
    estado_->setAccessibleName(QStringLiteral("Estado"));
    estado_->setFixedWidth(233);
    connectCommand(estado_, &StatusLabel::clicked, this, &TPrincipal::estadoClick);
    panel->addWidget(estado_);

    aviso_ = new QLabel(panel);
    aviso_->setObjectName(QStringLiteral("aviso"));
    aviso_->setAccessibleName(QStringLiteral("Aviso"));
    // The stretch of 1 gives the notice the width that the fixed state label leaves.
    panel->addWidget(aviso_, 1);

    barra_ = new QProgressBar(panel);
    barra_->setObjectName(QStringLiteral("barra"));
    barra_->setAccessibleName(QStringLiteral("Progreso"));
    barra_->setRange(0, 100);
    barra_->setMaximumWidth(300);
    // Starts hidden; FormActivate() hands it to the document record as its progress display.
    barra_->hide();
    panel->addPermanentWidget(barra_);
}

void TPrincipal::restorePanelWidths()
{
    // Missing, unreadable, zero or negative widths leave the panel at the size it was built with,
    // so a damaged setting cannot collapse it. FormClose() writes the values read here.
    if (const int width = storedWidth(kArbolWidth); width > 0) {
        carpetas_->setTreeWidth(width);
    }
    if (const int width = storedWidth(kPanel5Width); width > 0) {
        carpetas_->setPreviewWidth(width);
    }
}

void TPrincipal::mostrar_arbol()
{
    carpetas_->mostrar_arbol();
}

void TPrincipal::fillSearchLists()
{
    busqueda_->fillLists();
}

void TPrincipal::seteo_iconos(int size)
{
    // The number can come straight from the settings, through configured(). One that is neither
    // size leaves the icons as they are and is never cast to IconSize.
    if (size != static_cast<int>(IconSize::Medianos) &&
        size != static_cast<int>(IconSize::Pequenos)) {
        return;
    }
    const int pixels = iconPixels(static_cast<IconSize>(size));
    ToolBar2_->setIconSize(QSize(pixels, pixels));
    PageControl1_->setIconSize(QSize(pixels, pixels));
    carpetas_->setTreeIconSize(pixels);
}

void TPrincipal::setEstado(const QString& text)
{
    estado_->setText(text);
    // The label has a fixed width, so a long state is also given whole as tool tip and
    // description.
    estado_->setToolTip(text);
    estado_->setAccessibleDescription(text);
}

void TPrincipal::showCarpetas()
{
    // When another tab was showing, this also runs PageControl1Change() and with it arbolClick().
    PageControl1_->setCurrentWidget(carpetas_);
    // Ninety days back: on 30 June the list starts at 1 April.
    carpetas_->setDesde(Clock::today().addDays(-90));
}

void TPrincipal::setSplash(std::unique_ptr<Tinicio> splash)
{
    // The window owns the splash until FormActivate() hides and destroys it.
    splash_ = std::move(splash);
}

void TPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event every time the window appears again, not just at the start; primera_
    // limits the activation to the first.
    if (primera_) {
        runCommand([this] { FormActivate(); });
    }
}

void TPrincipal::closeEvent(QCloseEvent* event)
{
    // The widths are saved before the base class handles the event, while the window is still
    // open.
    runCommand([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

void TPrincipal::FormActivate()
{
    if (splash_) {
        splash_->hide();
        splash_.reset();
    }
    // Cleared before the steps below, so a failure in one of them, or another show event
    // meanwhile, does not start the activation again.
    primera_ = false;
    // The record owns the wrapper, while the bar itself stays a child of the status bar.
    document_.document.setProgressBar(std::make_unique<WindowProgressBar>(barra_));
    carpetas_->showFirstFolder();
    // Only starts a timer: the first round of reading comes 30 seconds later, so it does not
    // compete with the first list's loading.
    lectura_->schedule();
}

void TPrincipal::FormClose()
{
    salvo_ini({}, kPrincipal, kArbolWidth, widthText(carpetas_->treeWidth()));
    salvo_ini({}, kPrincipal, kPanel5Width, widthText(carpetas_->previewWidth()));
}

void TPrincipal::PageControl1Change(int index)
{
    // Only a return to the folders loads again; the search tab keeps its results. With no current
    // tab the index is -1, widget() gives null and nothing happens.
    if (PageControl1_->widget(index) == carpetas_) {
        carpetas_->arbolClick();
    }
}

void TPrincipal::estadoClick()
{
    notifier().information(estado_->text());
}

// Sends a list's two requests to the editor and then runs `afterwards`, if there is one. The
// lambdas capture it by value because the parameter is a reference that may be gone long before a
// request comes.
void TPrincipal::connectListToEditor(ImageListCommands* commands,
                                     const std::function<void()>& afterwards)
{
    connectCommand(commands, &ImageListCommands::modifyRequested, this,
                   [this, afterwards](qint64 id) {
                       editor_->modificar(id);
                       // Calling an empty std::function throws, and the folder list passes an
                       // empty one.
                       if (afterwards) {
                           afterwards();
                       }
                   });
    connectCommand(commands, &ImageListCommands::propertiesRequested, this,
                   [this, afterwards](qint64 id) {
                       editor_->propiedades(id);
                       if (afterwards) {
                           afterwards();
                       }
                   });
}

void TPrincipal::configuracion()
{
    configuracion_->configuracion();
}

void TPrincipal::configured()
{
    // The icon size, the folders and the state text are applied again here, so they take effect
    // without restarting the program.
    seteo_iconos(setting_keys::kIcons.readInteger());
    ProgramSession::cargo_directorios();
    setEstado(configuracion_->estado());
    // Null until startIntake() has been called. restart() compares the folder and interval itself,
    // so calling it after an unrelated change leaves the running intake alone.
    if (intake_ != nullptr) {
        intake_->restart();
    }
}

void TPrincipal::startIntake(SessionOpener connectSession)
{
    // The label is made before the runner because both of the runner's signals write to it.
    entrada_ = new QLabel(statusBar());
    entrada_->setObjectName(QStringLiteral("entrada"));
    entrada_->setAccessibleName(QStringLiteral("Entrada"));
    // Beside the connection's state, before the notices.
    statusBar()->insertWidget(1, entrada_);
    // With a folder set, the runner starts its first look inside its constructor, before the
    // connections below. That look's result is seen only because its end is reported later, from
    // the event loop.
    intake_ = new IntakeRunner(std::move(connectSession), this);
    connect(intake_, &IntakeRunner::documentsArrived, this, &TPrincipal::documentsArrived);
    // The label is the context object, so the connection ends with it and the lambda cannot write
    // to a deleted label.
    connect(intake_, &IntakeRunner::lookFailed, entrada_, [this](const QString& reason) {
        entrada_->setText(QStringLiteral("Entrada: ") + reason);
        entrada_->setToolTip(entrada_->text());
    });
}

void TPrincipal::documentsArrived(int total, const QDate& oldest)
{
    // The total covers the whole run, not this look: looks that bring 5 and then 3 documents leave
    // the label at 8.
    entrada_->setText(QStringLiteral("Entrada: %1 documentos nuevos").arg(total));
    entrada_->setToolTip(entrada_->text());
    // What arrived is shown even when older than the filter, in whichever folder it lands.
    if (carpetas_->showFrom(oldest)) {
        // Says why the date filter changed without the person touching it.
        setAviso(QStringLiteral("Desde: se movió al %1 para mostrar lo que llegó por la entrada")
                     .arg(formats::shortDate(oldest)));
        carpetas_->refreshShownList();
    } else if (carpetas_->showsFolder(folderId(SystemFolder::Pendientes))) {
        // The filter already reached far enough back, so the list is refreshed only if the pending
        // folder is the one on screen; any other folder keeps its list undisturbed.
        carpetas_->refreshShownList();
    }
}

void TPrincipal::editorClosed(qint64 saved, const QDate& fecha)
{
    // The editor's close leaves no window active where no window manager gives it back, and the
    // window's keys would reach nothing.
    activateWindow();
    // focusWidget() may name a child that is now hidden, for example on the other tab, and keys
    // sent there would be lost. The folder list takes the focus in that case; a visible widget
    // keeps it.
    if (QWidget* focused = focusWidget(); focused == nullptr || !focused->isVisible()) {
        carpetas_->list()->setFocus(Qt::OtherFocusReason);
    }
    // A saved id of 0 means nothing was saved, and the test stops there, so closing the editor
    // without saving never moves the filter.
    const bool moved = saved != 0 && carpetas_->showFrom(fecha);
    // An empty text removes a notice left by an earlier move, which would no longer describe the
    // list.
    setAviso(moved ? QStringLiteral("Desde: se movió al %1 para mostrar el documento guardado")
                         .arg(formats::shortDate(fecha))
                   : QString());
    // Runs after the filter has moved, so that the reload can already include the saved document;
    // it is called with 0 as well.
    carpetas_->reloadAfterEditor(saved);
}

void TPrincipal::setAviso(const QString& text)
{
    aviso_->setText(text);
    // The tool tip repeats the notice for when the window is too narrow to show it whole.
    aviso_->setToolTip(text);
}

} // namespace tramidoc::ui
