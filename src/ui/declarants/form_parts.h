#pragma once

#include <QString>

class QDialog;
class QFormLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tramidoc::ui {

// A caption as read out: without the "&" that marks its mnemonic.
QString withoutMnemonic(const QString& caption);
// Adds a labelled row to a form, the label the control's buddy; the label without its mnemonic's
// "&" is also the control's accessible name.
void addRow(QFormLayout* form, const QString& label, QWidget* control, const QString& name);
// Adds the "&Aceptar" (default) and "&Cancelar" buttons under a form; "Cancelar" rejects it and the
// caller wires "Aceptar" to its checks.
QPushButton* addAcceptCancel(QDialog* dialog, QVBoxLayout* layout);
// Tells why an entry is refused and puts the focus on its field; the form stays open.
void refuse(QWidget* field, const QString& message);

} // namespace tramidoc::ui
