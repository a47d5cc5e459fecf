#include "ui/declarants/declarant_commands.h"

#include <QWidget>

#include <utility>

namespace tramidoc::ui {

DeclarantCommands::DeclarantCommands(CustomsArea customs, const ReferenceLists& references,
                                     QWidget* window)
    : QObject(window), customs_(std::move(customs)), references_(references), window_(window)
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
