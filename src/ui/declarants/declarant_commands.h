#pragma once

#include "session/session_areas.h"

#include <QObject>

class QWidget;

namespace tramidoc::ui {

// The "Declarantes" menu's commands: a new declarant, changing one, deleting one.
class DeclarantCommands : public QObject {
    Q_OBJECT

public:
    // The dialogs open over `window`, which also owns this object.
    DeclarantCommands(CustomsArea customs, QWidget* window);

    void nuevo();
    void modificar();
    void eliminar();

private:
    CustomsArea customs_;
    QWidget* window_;
};

} // namespace tramidoc::ui
