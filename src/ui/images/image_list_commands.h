#pragma once

#include "catalogue/folders.h"
#include "session/session_areas.h"

#include <QObject>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QPoint;

namespace tramidoc::ui {

class ImageListView;

// The folder whose images the list shows, if any; the tree's selection may have moved since.
using ShownFolder = std::function<std::optional<TReg_Nodo>()>;

// The image list's popup menu and its commands on the selected rows.
class ImageListCommands : public QObject {
    Q_OBJECT

public:
    // `refresh` loads the shown folder's list again. `eliminarEnServidor` shows the command the
    // /ELIMINAR switch asks for. Lives as long as the list, its parent.
    ImageListCommands(ImageListView* list, ShownFolder shownFolder, std::function<void()> refresh,
                      const CatalogueArea& catalogue, const DocumentArea& document,
                      bool eliminarEnServidor);

    [[nodiscard]] QMenu* menu() const { return menu_; }

    // The commands; each acts on the list's selected rows and reports through the notifier.
    void modificar();
    void propiedades();
    void eliminar();
    // The Delete key: "Eliminar", asking first where it would delete the documents themselves.
    void eliminarByKey();
    void numerarManual();
    void verErrores();
    void guardarComo();
    void marcarNoNumerada();
    void eliminarEnServidor();

signals:
    // "Modificar" or a double click asks to open that image in the editor. The item is enabled
    // only while something listens.
    void modifyRequested(qint64 id);
    // "Propiedades" asks to show that image's data, to look at only; enabled likewise.
    void propertiesRequested(qint64 id);

private:
    // Shows the items the shown folder allows.
    void prepareMenu();
    void popup(const QPoint& pos);
    QAction* addCommand(const QString& text, const char* name,
                        void (ImageListCommands::*command)());
    // Deletes (system folder, root) or unfiles (user folder) the selected rows' documents.
    void eliminarSelected(bool askBeforeDeleting);
    // Runs `work`, then loads the list again, also when `work` fails.
    void thenRefresh(const std::function<void()>& work);
    // The first selected row's image, 0 when none is selected.
    [[nodiscard]] qint64 selectedId() const;

    ImageListView* list_;
    ShownFolder shownFolder_;
    std::function<void()> refresh_;
    CatalogueArea catalogue_;
    DocumentArea document_;
    bool eliminarEnServidor_;
    QMenu* menu_;
    QAction* modificar_ = nullptr;
    QAction* propiedades_ = nullptr;
    QAction* numerar_ = nullptr;
    QAction* verErrores_ = nullptr;
    QAction* marcar_ = nullptr;
};

} // namespace tramidoc::ui
