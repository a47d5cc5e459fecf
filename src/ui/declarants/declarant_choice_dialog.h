#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

namespace tramidoc::ui {

// Chooses one declarant by name, for changing or deleting it.
class Tfrmseldeclarante : public QDialog {
    Q_OBJECT

public:
    // Lists the declarants' names, with none chosen.
    explicit Tfrmseldeclarante(const QStringList& names, QWidget* parent = nullptr);

    // "Aceptar": closes only when a name is chosen.
    void aceptar();
    [[nodiscard]] QString chosenName() const;

private:
    QComboBox* nombre_;
};

} // namespace tramidoc::ui
