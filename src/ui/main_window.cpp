/*
 * Gives the main window its object name, title and starting size of 1024 by 700.
 */
#include "ui/main_window.h"

namespace tramidoc::ui {

TPrincipal::TPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Principal"));
    setWindowTitle(QStringLiteral("Envio de Imagenes DNA"));
    resize(1024, 700);
}

} // namespace tramidoc::ui
