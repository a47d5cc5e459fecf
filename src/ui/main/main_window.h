#pragma once

#include "intake/intake.h"
#include "session/session_areas.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QTabWidget;
class QToolBar;

namespace tramidoc::ui {

class BackgroundReading;
class CarpetasTab;
class ConfigurationCommand;
class DeclarantCommands;
class EditorCommands;
class ImageListCommands;
class IntakeRunner;
class SearchTab;
class StatusLabel;
class SubmissionCommand;
class Tinicio;

// The main window: folder tree, image lists and preview. Each area's controller gets its core
// bundle from here, never the whole session.
class TPrincipal : public QMainWindow {
    Q_OBJECT

public:
    // `eliminarEnServidor`: the list's "Eliminar Imagen en Servidor" is shown ("/ELIMINAR").
    TPrincipal(const CatalogueArea& catalogue, const DocumentArea& document,
               const ReferenceLists& references, CustomsArea customs,
               bool eliminarEnServidor = false, QWidget* parent = nullptr);
    ~TPrincipal() override;
    Q_DISABLE_COPY_MOVE(TPrincipal)

    // The steps of start-up that are the window's own, in the order start-up calls them.
    // The stored widths of the tree and the preview; a stored 0 or nothing keeps the designed one.
    void restorePanelWidths();
    void mostrar_arbol();
    void fillSearchLists();
    // 0 "Medianos", 1 "Pequeños" for the tool bar, the tabs and the tree; other sizes change
    // nothing.
    void seteo_iconos(int size);
    void setEstado(const QString& text);
    // The "Carpetas" tab, filtering from today minus 90 days.
    void showCarpetas();

    // Watches the intake folder of the settings while the window is open, its looks on sessions
    // of their own: `connectSession` opens one on this thread as ProgramSession::connect does, and
    // the looks bring it up to date aside. The status line counts what arrived, and "Pendientes de
    // envío" shows it when it is the list shown.
    void startIntake(SessionOpener connectSession);
    [[nodiscard]] IntakeRunner* intake() const { return intake_; }

    // Released at the first activation, when the window is there to take its place.
    void setSplash(std::unique_ptr<Tinicio> splash);
    [[nodiscard]] bool primera() const { return primera_; }

    [[nodiscard]] CarpetasTab& carpetas() const { return *carpetas_; }
    [[nodiscard]] SearchTab& busqueda() const { return *busqueda_; }
    [[nodiscard]] EditorCommands& editorCommands() const { return *editor_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildToolBar();
    void buildTabs(bool eliminarEnServidor);
    void buildStatusLine();
    QAction* command(const QString& name, const QString& caption, const QIcon& icon = {});
    // "Agregar" / "Desde Archivo" and "Escanear" / "Desde Scanner", each in the menu and on the
    // tool bar.
    void connectDesdeArchivo(QAction* action);
    void connectDesdeScanner(QAction* action);
    // The first showing: the splash goes, the bar goes to the document record and the first
    // folder is shown.
    void FormActivate();
    // The widths as the settings keep them, " 95".
    void FormClose();
    void PageControl1Change(int index);
    void estadoClick();
    // A list's "Modificar" and "Propiedades" open the editor; `afterwards` then refreshes that
    // list where the editor's own close does not reach it.
    void connectListToEditor(ImageListCommands* commands, const std::function<void()>& afterwards);
    void configuracion();
    // After OK, from wherever it was opened: the icon size, the working folders, the image
    // server's state and the intake folder.
    void configured();
    // The count on the status line; documents the filter date would hide move it back.
    void documentsArrived(int total, const QDate& oldest);
    // After every editor: the focus back here and the list loaded again, showing the document
    // saved, the filter date moved back to its date where it would hide it.
    void editorClosed(qint64 saved, const QDate& fecha);
    // What the window did on its own that the person should know, on the status line.
    void setAviso(const QString& text);

    CatalogueArea catalogue_;
    DocumentArea document_;
    ReferenceLists references_;
    CustomsArea customs_;
    bool primera_ = true;
    std::unique_ptr<Tinicio> splash_;
    QToolBar* ToolBar2_ = nullptr;
    QTabWidget* PageControl1_ = nullptr;
    CarpetasTab* carpetas_ = nullptr;
    SearchTab* busqueda_ = nullptr;
    BackgroundReading* lectura_ = nullptr;
    StatusLabel* estado_ = nullptr;
    QProgressBar* barra_ = nullptr;
    DeclarantCommands* declarantes_ = nullptr;
    EditorCommands* editor_ = nullptr;
    SubmissionCommand* envio_ = nullptr;
    ConfigurationCommand* configuracion_ = nullptr;
    IntakeRunner* intake_ = nullptr;
    QLabel* entrada_ = nullptr;
    QLabel* aviso_ = nullptr;
};

} // namespace tramidoc::ui
