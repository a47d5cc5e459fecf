#pragma once

#include "session/session_areas.h"

#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace tramidoc::ui {

class FolderTreeView;

// The folder tree's popup menu `PopupMenu1`: adding, renaming and deleting user folders, and
// reading the tree again.
class FolderCommands : public QObject {
    Q_OBJECT

public:
    // `rebuild` reads the whole tree again and empties the list. Lives as long as the tree, its
    // parent.
    FolderCommands(FolderTreeView* tree, const CatalogueArea& catalogue,
                   std::function<void()> rebuild);

    [[nodiscard]] QMenu* menu() const { return menu_; }

    void agregar();
    void modificar();
    void eliminar();

private:
    // The submenu "Carpetas" is only for the root and the user folders.
    void showFor();
    QAction* addAction(QMenu* menu, const QString& name, const QString& text,
                       void (FolderCommands::*command)());

    FolderTreeView* tree_;
    CatalogueArea catalogue_;
    std::function<void()> rebuild_;
    QMenu* menu_;
    QMenu* carpetas_;
};

} // namespace tramidoc::ui
