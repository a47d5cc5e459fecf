#include "ui/editor/add_page_dialog.h"

namespace tramidoc::ui {

TfrmAgregarPagina::TfrmAgregarPagina(const DocumentArea& document, QWidget* parent)
    : QDialog(parent), document_(document)
{
    setObjectName(QStringLiteral("frmAgregarPagina"));
    setWindowTitle(QStringLiteral("Agregar página a la imágen"));
}

} // namespace tramidoc::ui
