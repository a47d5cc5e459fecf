#include "ui/editor/image_form.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tramidoc::ui {

Timageform::Timageform(const DocumentArea& document, const ReferenceLists& references,
                       CustomsArea customs, QWidget* parent)
    : QDialog(parent), document_(document), references_(references), customs_(std::move(customs)),
      btnGuardar_(new QPushButton(QStringLiteral("Guardar"), this))
{
    setObjectName(QStringLiteral("imageform"));
    setWindowTitle(QStringLiteral("Imagen"));
    btnGuardar_->setObjectName(QStringLiteral("btnGuardar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(btnGuardar_);
}

void Timageform::seteo_imagen()
{
}

} // namespace tramidoc::ui
