/*
 * Carries out creating, changing and deleting a declarant, all through the one shared declarant
 * object in the customs area. Changing and deleting first ask for a declarant by name and turn
 * that name into a code; creating and changing then share showDeclarant, which repeats the form
 * until it is cancelled or the store succeeds.
 */
#include "ui/declarants/declarant_commands.h"

#include "common/notifier.h"
#include "customs/declarants.h"
#include "ui/declarants/declarant_choice_dialog.h"
#include "ui/declarants/declarant_dialog.h"
#include "ui/shared/command_guard.h"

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
    // Resets the shared declarant first, so that storing does not act on the one loaded before.
    customs_.declarants.inicializo();
    showDeclarant(false);
}

void DeclarantCommands::modificar()
{
    const ChosenDeclarant chosen = chooseDeclarant();
    // Code 0 means no choice was made or the name is no longer known; the form opens only after a
    // successful load.
    if (chosen.code > 0 && customs_.declarants.cargo(chosen.code)) {
        showDeclarant(true);
    }
}

void DeclarantCommands::eliminar()
{
    const ChosenDeclarant chosen = chooseDeclarant();
    if (chosen.code > 0 &&
        notifier().question(QStringLiteral("¿Seguro que desea eliminar el declarante ") +
                                chosen.name + QLatin1Char('?'),
                            Notifier::Buttons::OkNo) == Notifier::Button::Ok) {
        customs_.declarants.elimino(chosen.code);
    }
}

void DeclarantCommands::showDeclarant(bool loaded)
{
    // Built once, outside the loop, so the typed entries survive a failed store.
    Tfrmdeclarante form(references_.identityTypes, customs_.certificate, window_);
    if (loaded) {
        const __declarantes_imagen& declarant = customs_.declarants;
        form.cargo_form(
            {declarant.nombre, declarant.tipo_doc, declarant.nro_doc, declarant.certificado});
    }
    // A store that fails is told and the form shows again with what was typed.
    while (run_(form) == QDialog::Accepted && !runCommand([&] { store(form); })) {
    }
}

void DeclarantCommands::store(const Tfrmdeclarante& form)
{
    const DeclarantEntries entries = form.entries();
    __declarantes_imagen& declarant = customs_.declarants;
    declarant.nombre = entries.nombre;
    declarant.tipo_doc = entries.tipo_doc;
    declarant.nro_doc = entries.nro_doc;
    declarant.certificado = entries.certificado;
    declarant.salvo();
}

// Cancelling gives an empty name and code 0, which both callers treat as nothing to do.
DeclarantCommands::ChosenDeclarant DeclarantCommands::chooseDeclarant()
{
    Tfrmseldeclarante choice(customs_.declarants.cargo_combo(), window_);
    if (run_(choice) != QDialog::Accepted || choice.chosenName().isEmpty()) {
        return {};
    }
    const QString name = choice.chosenName();
    return {name, customs_.declarants.doy_codigo(name)};
}

} // namespace tramidoc::ui
