/*
 * Asks for one declarant out of a list of names. The list opens with nothing selected, and aceptar
 * closes the dialog only once there is a selection, after which the caller reads chosenName.
 */
#include "ui/declarants/declarant_choice_dialog.h"

#include "ui/declarants/form_parts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tramidoc::ui {

Tfrmseldeclarante::Tfrmseldeclarante(const QStringList& names, QWidget* parent)
    : QDialog(parent), nombre_(new QComboBox)
{
    setObjectName(QStringLiteral("frmseldeclarante"));
    setWindowTitle(QStringLiteral("Seleccionar Declarante"));
    setAccessibleName(windowTitle());

    nombre_->addItems(names);
    // Qt selects the first item when an empty list is filled; clearing that makes the person
    // choose deliberately.
    nombre_->setCurrentIndex(-1);
    nombre_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* form = new QFormLayout;
    addRow(form, QStringLiteral("Declarante:"), nombre_, QStringLiteral("nombre"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    connect(addAcceptCancel(this, layout), &QPushButton::clicked, this,
            &Tfrmseldeclarante::aceptar);
}

void Tfrmseldeclarante::aceptar()
{
    if (nombre_->currentIndex() < 0) {
        refuse(nombre_, QStringLiteral("Debe seleccionar Declarante"));
        return;
    }
    accept();
}

// Empty while nothing is selected.
QString Tfrmseldeclarante::chosenName() const
{
    return nombre_->currentText();
}

} // namespace tramidoc::ui
