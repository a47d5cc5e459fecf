#pragma once

#include "session/session_areas.h"

#include <QObject>

#include <functional>

class QDialog;
class QWidget;

namespace tramidoc::ui {

// The "Declarantes" menu's commands: a new declarant, changing one, deleting one.
class DeclarantCommands : public QObject {
    Q_OBJECT

public:
    // Shows a dialog and gives its result; modal by default, tests drive the dialog instead.
    using DialogRunner = std::function<int(QDialog&)>;

    // The dialogs open over `window`, which also owns this object; the declarant dialog lists
    // the identity document types of `references`.
    DeclarantCommands(CustomsArea customs, const ReferenceLists& references, QWidget* window);

    void setDialogRunner(DialogRunner runner) { run_ = std::move(runner); }

    void nuevo();
    void modificar();
    void eliminar();

private:
    // Shows the declarant form over the shared declarant, loaded or new.
    void showDeclarant(bool loaded);
    // The declarant picked in the choice dialog; code 0 when none was picked or it is gone.
    struct ChosenDeclarant {
        QString name;
        int code = 0;
    };
    ChosenDeclarant chooseDeclarant();

    CustomsArea customs_;
    ReferenceLists references_;
    QWidget* window_;
    DialogRunner run_;
};

} // namespace tramidoc::ui
