#pragma once

#include "catalogue/folders.h"

#include <QTreeView>

#include <optional>

namespace tramidoc::ui {

class FolderTreeModel;

// The folder tree `arbol`: complete at any depth with only the root expanded, the root never
// collapsing, and drops accepted over user folders only.
class FolderTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit FolderTreeView(FolderTreeModel* model, QWidget* parent = nullptr);

    [[nodiscard]] FolderTreeModel* folderModel() const { return model_; }
    // Reads the tree again and shows it with only the root expanded.
    void reload();
    // The selected node's record, nothing when no node is selected.
    [[nodiscard]] std::optional<TReg_Nodo> selectedNodo() const;
    [[nodiscard]] QModelIndex selectedIndex() const;
    // Whether a drop is taken over that node: only a user folder, never the root nor a system
    // folder, whatever is dragged.
    [[nodiscard]] bool acceptsDropOn(const QModelIndex& index) const;

signals:
    // Something was dropped on the user folder `target`.
    void droppedOn(int target);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FolderTreeModel* model_;
};

} // namespace tramidoc::ui
