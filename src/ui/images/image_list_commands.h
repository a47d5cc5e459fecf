#pragma once

#include "catalogue/folders.h"
#include "session/session_areas.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tramidoc::ui {

class ImageListView;

// The folder tree's selected node, if any.
using FolderSelection = std::function<std::optional<TReg_Nodo>()>;

// The image list's popup menu and its commands on the selected rows.
class ImageListCommands : public QObject {
    Q_OBJECT

public:
    // `refresh` loads the selected folder's list again. `eliminarEnServidor` shows the command
    // the /ELIMINAR switch asks for. Lives as long as the list, its parent.
    ImageListCommands(ImageListView* list, FolderSelection selectedFolder,
                      std::function<void()> refresh, const CatalogueArea& catalogue,
                      const DocumentArea& document, bool eliminarEnServidor);

private:
    ImageListView* list_;
    FolderSelection selectedFolder_;
    std::function<void()> refresh_;
    CatalogueArea catalogue_;
    DocumentArea document_;
    bool eliminarEnServidor_;
};

} // namespace tramidoc::ui
