#pragma once

#include "session/session_areas.h"
#include "ui/shared/dialog_runner.h"

#include <QObject>

class QWidget;

namespace tramidoc::ui {

class Tfrmdeclarante;

// The "Declarantes" menu's commands: a new declarant, changing one, deleting one. The dialogs only
// show and gather entries; storing is done here.
class DeclarantCommands : public QObject {
    Q_OBJECT

public:
    // The dialogs open over `window`, which also owns this object; the declarant dialog lists
    // the identity document types of `references`.
    DeclarantCommands(CustomsArea customs, const ReferenceLists& references, QWidget* window);

    void setDialogRunner(DialogRunner runner) { run_ = std::move(runner); }

    void nuevo();
    void modificar();
    void eliminar();

private:
    // Shows the declarant form over the shared declarant, loaded or new, and stores what it
    // gives back.
    void showDeclarant(bool loaded);
    // Copies the entries into the shared declarant and stores it.
    void store(const Tfrmdeclarante& form);
    // The declarant picked in the choice dialog; code 0 when none was picked or it is gone.
    struct ChosenDeclarant {
        QString name;
        int code = 0;
    };
    ChosenDeclarant chooseDeclarant();

    CustomsArea customs_;
    ReferenceLists references_;
    QWidget* window_;
    DialogRunner run_ = execDialog;
};

} // namespace tramidoc::ui
