#include "ui/main/main_window.h"

#include <utility>

namespace tramidoc::ui {

TPrincipal::TPrincipal(const CatalogueArea& catalogue, const DocumentArea& document,
                       const ReferenceLists& references, CustomsArea customs, QWidget* parent)
    : QMainWindow(parent), catalogue_(catalogue), document_(document), references_(references),
      customs_(std::move(customs))
{
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(QStringLiteral("Envio de Imagenes DNA"));
    resize(1024, 700);
}

} // namespace tramidoc::ui
