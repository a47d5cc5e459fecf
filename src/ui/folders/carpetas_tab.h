#pragma once

#include "catalogue/folders.h"
#include "session/session_areas.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace tramidoc::ui {

class FolderCommands;
class FolderTreeModel;
class FolderTreeView;
class ImageListCommands;
class ImageListView;
class PreviewPanel;

// The "Carpetas" tab: the folder tree, the filter strip, the selected folder's images and the
// preview of the clicked one.
class CarpetasTab : public QWidget {
    Q_OBJECT

public:
    CarpetasTab(const CatalogueArea& catalogue, const DocumentArea& document,
                const ReferenceLists& references, bool eliminarEnServidor,
                QWidget* parent = nullptr);

    // Rebuilds the whole tree (only the root expanded) and empties the list.
    void mostrar_arbol();
    // Loads the selected folder's images again under the current filters; the list then shows
    // that folder.
    void arbolClick();
    // Loads the shown folder's images again, keeping the selected rows that are still there.
    void refreshShownList();
    // Whether the list shows the images of folder `id`.
    [[nodiscard]] bool showsFolder(int id) const { return shown_ && shown_->id == id; }
    // Selects the root's first child, if any, and shows its images.
    void showFirstFolder();
    // Moves the filter date back to `oldest` when it would hide documents of that date; true when
    // it moved. The list follows at its next load.
    bool showFrom(const QDate& oldest);
    // Loads the shown folder again (the selected one when none is shown) after the editor closed:
    // the document it saved (`saved`, 0 for none) is the row selected when it is listed, the
    // selection is kept otherwise.
    void reloadAfterEditor(qint64 saved);

    [[nodiscard]] int treeWidth() const;
    void setTreeWidth(int width);
    [[nodiscard]] int previewWidth() const;
    void setPreviewWidth(int width);
    void setDesde(const QDate& date);
    [[nodiscard]] QDate desde() const;
    // The number filter, which the search list also follows.
    [[nodiscard]] QString numberFilter() const;
    void setTreeIconSize(int pixels);

    // Fills `list` with the folder's images under the current filters, under the busy cursor.
    void mostrar_imagenes_de_carpeta(int carpeta, ImageListView* list);

    [[nodiscard]] FolderTreeView* tree() const { return tree_; }
    [[nodiscard]] ImageListView* list() const { return imagenes_; }
    [[nodiscard]] PreviewPanel* preview() const { return preview_; }
    // The list's popup commands; their modifyRequested (a double click or "Modificar") opens the
    // editor.
    [[nodiscard]] ImageListCommands* imageCommands() const { return listCommands_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFilterStrip();
    // Panel 0 is the tree, 2 the preview.
    void setPanelWidth(int panel, int width);
    // Files the list's selected rows into `target`, out of the shown folder.
    void moveSelectedRowsTo(int target);
    // Loads the shown folder's images again, as after a command that changed them.
    void reloadShownList();

    CatalogueArea catalogue_;
    DocumentArea document_;
    ReferenceLists references_;
    bool eliminarEnServidor_;
    FolderTreeModel* treeModel_;
    FolderTreeView* tree_;
    QDateEdit* desde_ = nullptr;
    QLineEdit* edtnumero_ = nullptr;
    QPushButton* buscar_ = nullptr;
    ImageListView* imagenes_;
    PreviewPanel* preview_;
    QSplitter* splitter_;
    FolderCommands* folderCommands_;
    ImageListCommands* listCommands_ = nullptr;
    // The folder whose images the list shows: the list's commands act on it, whatever the tree's
    // selection did since (a right click or the arrow keys move it without loading).
    std::optional<TReg_Nodo> shown_;
    // The panels' widths while the splitter waits to be shown.
    int treeWidth_ = 229;
    int previewWidth_ = 411;
    bool pending_ = true;
};

} // namespace tramidoc::ui
