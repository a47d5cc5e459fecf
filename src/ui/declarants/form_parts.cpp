/*
 * Builds the rows and buttons the declarant dialogs have in common, so that object names,
 * accessible names and mnemonics are set in one way.
 */
#include "ui/declarants/form_parts.h"

#include "common/notifier.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tramidoc::ui {

QString withoutMnemonic(const QString& caption)
{
    // A copy, because remove changes the string it is called on: "&Tipo Doc.:" becomes "Tipo
    // Doc.:".
    QString plain = caption;
    return plain.remove(QLatin1Char('&'));
}

void addRow(QFormLayout* form, const QString& label, QWidget* control, const QString& name)
{
    control->setObjectName(name);
    control->setAccessibleName(withoutMnemonic(label));
    auto* caption = new QLabel(label);
    // The buddy link makes the label's mnemonic move the focus to the control.
    caption->setBuddy(control);
    form->addRow(caption, control);
}

QPushButton* addAcceptCancel(QDialog* dialog, QVBoxLayout* layout)
{
    auto* buttons = new QDialogButtonBox;
    auto* accept = buttons->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    accept->setObjectName(QStringLiteral("BitBtn1"));
    accept->setAccessibleName(withoutMnemonic(accept->text()));
    accept->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setAccessibleName(withoutMnemonic(cancel->text()));
    // Only rejection is connected. Connecting acceptance here as well would close the dialog
    // without the caller's checks.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // A fixed border: the form keeps the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return accept;
}

void refuse(QWidget* field, const QString& message)
{
    mensaje_error(message);
    field->setFocus();
}

} // namespace tramidoc::ui
