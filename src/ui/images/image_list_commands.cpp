#include "ui/images/image_list_commands.h"

#include "ui/images/image_list_view.h"

#include <utility>

namespace tramidoc::ui {

ImageListCommands::ImageListCommands(ImageListView* list, FolderSelection selectedFolder,
                                     std::function<void()> refresh, const CatalogueArea& catalogue,
                                     const DocumentArea& document, bool eliminarEnServidor)
    : QObject(list), list_(list), selectedFolder_(std::move(selectedFolder)),
      refresh_(std::move(refresh)), catalogue_(catalogue), document_(document),
      eliminarEnServidor_(eliminarEnServidor)
{
}

} // namespace tramidoc::ui
