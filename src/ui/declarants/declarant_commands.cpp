#include "ui/declarants/declarant_commands.h"

#include <QWidget>

namespace tramidoc::ui {

DeclarantCommands::DeclarantCommands(const CustomsArea& customs, QWidget* window)
    : QObject(window), customs_(customs), window_(window)
{
}

void DeclarantCommands::nuevo()
{
}

void DeclarantCommands::modificar()
{
}

void DeclarantCommands::eliminar()
{
}

} // namespace tramidoc::ui
