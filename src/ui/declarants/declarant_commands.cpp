#include "ui/declarants/declarant_commands.h"

#include "common/notifier.h"
#include "customs/declarants.h"
#include "ui/command_guard.h"
#include "ui/dialogs/declarant_choice_dialog.h"
#include "ui/dialogs/declarant_dialog.h"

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
        const QString name = chooseDeclarant();
        if (name.isEmpty()) {
            return;
        }
        __declarantes_imagen& declarants = customs_.declarants;
        const int code = declarants.doy_codigo(name);
        if (code > 0 && declarants.cargo(code)) {
            showDeclarant(true);
        }
    });
}

void DeclarantCommands::eliminar()
{
    runCommand([this] {
        const QString name = chooseDeclarant();
        if (name.isEmpty()) {
            return;
        }
        __declarantes_imagen& declarants = customs_.declarants;
        const int code = declarants.doy_codigo(name);
        if (code > 0 &&
            notifier().question(QStringLiteral("¿Seguro que desea eliminar el declarante ") + name +
                                    QLatin1Char('?'),
                                Notifier::Buttons::OkNo) == Notifier::Button::Ok) {
            declarants.elimino(code);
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

QString DeclarantCommands::chooseDeclarant()
{
    Tfrmseldeclarante choice(customs_.declarants, window_);
    return run_(choice) == QDialog::Accepted ? choice.chosenName() : QString();
}

} // namespace tramidoc::ui
