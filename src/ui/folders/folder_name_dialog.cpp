/*
 * A small modal form around one line edit, filled by setNombre and read back by nombre. Both the
 * "Aceptar" button and Enter end in accept, which lets the dialog close only when the name has
 * something besides blanks.
 */
#include "ui/folders/folder_name_dialog.h"

#include "common/notifier.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tramidoc::ui {

namespace {

// In characters. The line edit applies it to typing and to setNombre alike, so an initial name of
// 120 characters is cut to its first 100.
constexpr int kMaxNombre = 100;

} // namespace

Tnombre_carpeta::Tnombre_carpeta(QWidget* parent) : QDialog(parent), nombre_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("nombre_carpeta"));
    setWindowTitle(QStringLiteral("Carpeta de Imagenes"));
    setAccessibleName(windowTitle());

    nombre_->setObjectName(QStringLiteral("nombre"));
    nombre_->setMaxLength(kMaxNombre);
    nombre_->setAccessibleName(QStringLiteral("Nombre"));
    auto* label = new QLabel(QStringLiteral("&Nombre"), this);
    label->setBuddy(nombre_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* aceptar =
        buttons->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("BitBtn1"));
    aceptar->setAccessibleName(QStringLiteral("Aceptar"));
    aceptar->setDefault(true);
    QPushButton* cancelar =
        buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancelar->setObjectName(QStringLiteral("BitBtn2"));
    cancelar->setAccessibleName(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &Tnombre_carpeta::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Tnombre_carpeta::reject);

    auto* form = new QFormLayout;
    form->addRow(label, nombre_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QString Tnombre_carpeta::nombre() const
{
    return nombre_->text();
}

void Tnombre_carpeta::setNombre(const QString& nombre)
{
    nombre_->setText(nombre);
}

void Tnombre_carpeta::accept()
{
    // Trimming serves the test only: "  " is refused, while " Actas " passes and nombre() returns
    // it with its blanks. Returning without QDialog::accept means the accepted signal is not sent,
    // so no caller receives a blank name.
    if (nombre_->text().trimmed().isEmpty()) {
        mensaje_error(QStringLiteral("Nombre Invalido"));
        nombre_->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace tramidoc::ui
