#pragma once

#include "session/session_areas.h"

#include <QObject>

class QWidget;

namespace tramidoc::ui {

// The "Declarantes" menu's commands: a new declarant, changing one, deleting one.
class DeclarantCommands : public QObject {
    Q_OBJECT

public:
    // The dialogs open over `window`, which also owns this object; the declarant dialog lists
    // the identity document types of `references`.
    DeclarantCommands(CustomsArea customs, const ReferenceLists& references, QWidget* window);

    void nuevo();
    void modificar();
    void eliminar();

private:
    CustomsArea customs_;
    ReferenceLists references_;
    QWidget* window_;
};

} // namespace tramidoc::ui
