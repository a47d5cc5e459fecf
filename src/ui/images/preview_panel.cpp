#include "ui/images/preview_panel.h"

namespace tramidoc::ui {

PreviewPanel::PreviewPanel(const DocumentArea& document, QWidget* parent)
    : QWidget(parent), document_(document)
{
    setObjectName(QStringLiteral("Panel5"));
}

void PreviewPanel::muestro_imagen(int id)
{
    Q_UNUSED(id);
}

} // namespace tramidoc::ui
