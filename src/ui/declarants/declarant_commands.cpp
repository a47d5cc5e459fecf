#include "ui/declarants/declarant_commands.h"

#include "common/notifier.h"
#include "customs/declarants.h"
#include "ui/declarants/declarant_choice_dialog.h"
#include "ui/declarants/declarant_dialog.h"
#include "ui/shared/command_guard.h"

#include <QDialog>
#include <QWidget>

#include <utility>

namespace tramidoc::ui {

DeclarantCommands::DeclarantCommands(CustomsArea customs, const ReferenceLists& references,
                                     QWidget* window)
    : QObject(window), customs_(std::move(customs)), references_(references), window_(window),
      run_([](QDialog& dialog) { return dialog.exec(); })
{
}

void DeclarantCommands::nuevo()
{
    runCommand([this] {
        customs_.declarants.inicializo();
        showDeclarant(false);
    });
}

void DeclarantCommands::modificar()
{
    runCommand([this] {
        const ChosenDeclarant chosen = chooseDeclarant();
        if (chosen.code > 0 && customs_.declarants.cargo(chosen.code)) {
            showDeclarant(true);
        }
    });
}

void DeclarantCommands::eliminar()
{
    runCommand([this] {
        const ChosenDeclarant chosen = chooseDeclarant();
        if (chosen.code > 0 &&
            notifier().question(QStringLiteral("¿Seguro que desea eliminar el declarante ") +
                                    chosen.name + QLatin1Char('?'),
                                Notifier::Buttons::OkNo) == Notifier::Button::Ok) {
            customs_.declarants.elimino(chosen.code);
        }
    });
}

void DeclarantCommands::showDeclarant(bool loaded)
{
    Tfrmdeclarante form(customs_.declarants, references_.identityTypes, customs_.certificate,
                        window_);
    if (loaded) {
        form.cargo_form();
    }
    run_(form);
}

DeclarantCommands::ChosenDeclarant DeclarantCommands::chooseDeclarant()
{
    Tfrmseldeclarante choice(customs_.declarants, window_);
    if (run_(choice) != QDialog::Accepted || choice.chosenName().isEmpty()) {
        return {};
    }
    const QString name = choice.chosenName();
    return {name, customs_.declarants.doy_codigo(name)};
}

} // namespace tramidoc::ui
