#pragma once

#include <QDialog>

class QComboBox;

namespace tramidoc {
class __declarantes_imagen;
}

namespace tramidoc::ui {

// Chooses one declarant by name, for changing or deleting it.
class Tfrmseldeclarante : public QDialog {
    Q_OBJECT

public:
    // Lists every declarant's name, with none chosen.
    explicit Tfrmseldeclarante(__declarantes_imagen& declarants, QWidget* parent = nullptr);

    // "Aceptar": closes only when a name is chosen.
    void aceptar();
    [[nodiscard]] QString chosenName() const;

private:
    QComboBox* nombre_;
};

} // namespace tramidoc::ui
