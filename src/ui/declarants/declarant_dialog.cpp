#include "ui/declarants/declarant_dialog.h"

#include "reference/document_types.h"
#include "signing/certificate.h"
#include "ui/declarants/form_parts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace tramidoc::ui {

namespace {

constexpr int kNombreMaxLength = 100;
constexpr int kNroDocMaxLength = 12;

// Turns what is typed or pasted into upper case as it comes in.
class UpperCase final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*pos*/) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

Tfrmdeclarante::Tfrmdeclarante(const Ttipo_doc& identityTypes, const TX509Certificate& certificate,
                               QWidget* parent)
    : QDialog(parent), identityTypes_(identityTypes), nombre_(new QLineEdit),
      tipodoc_(new QComboBox), nrodoc_(new QLineEdit), certificados_(new QComboBox)
{
    setObjectName(QStringLiteral("frmdeclarante"));
    setWindowTitle(QStringLiteral("Declarante"));
    setAccessibleName(windowTitle());

    nombre_->setMaxLength(kNombreMaxLength);
    nombre_->setValidator(new UpperCase(nombre_));
    for (const CodedName& type : identityTypes_.cargo_combo_sin_interno()) {
        tipodoc_->addItem(type.nombre, type.codigo);
    }
    tipodoc_->setCurrentIndex(-1);
    nrodoc_->setMaxLength(kNroDocMaxLength);
    certificados_->addItems(certificate.cargo_combo_certificados(true, true));
    certificados_->setCurrentIndex(-1);

    auto* form = new QFormLayout;
    addRow(form, QStringLiteral("Nombre:"), nombre_, QStringLiteral("nombre"));
    addRow(form, QStringLiteral("Tipo Doc.:"), tipodoc_, QStringLiteral("tipodoc"));
    addRow(form, QStringLiteral("Nro Doc.:"), nrodoc_, QStringLiteral("nrodoc"));
    addRow(form, QStringLiteral("Cert. Firma:"), certificados_, QStringLiteral("certificados"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    connect(addAcceptCancel(this, layout), &QPushButton::clicked, this, &Tfrmdeclarante::aceptar);
}

void Tfrmdeclarante::cargo_form(const DeclarantEntries& declarant)
{
    nombre_->setText(declarant.nombre);
    tipodoc_->setCurrentIndex(tipodoc_->findText(identityTypes_.doy_nombre(declarant.tipo_doc)));
    nrodoc_->setText(declarant.nro_doc);
    certificados_->setCurrentIndex(certificados_->findText(declarant.certificado));
}

void Tfrmdeclarante::aceptar()
{
    if (nombre_->text().isEmpty()) {
        refuse(nombre_, QStringLiteral("Debe declarar Nombre"));
        return;
    }
    if (tipodoc_->currentIndex() < 0) {
        refuse(tipodoc_, QStringLiteral("Debe declarar Tipo de Documento del Declarante"));
        return;
    }
    if (nrodoc_->text().isEmpty()) {
        refuse(nrodoc_, QStringLiteral("Debe declarar Numero de Documento del Declarante"));
        return;
    }
    accept();
}

DeclarantEntries Tfrmdeclarante::entries() const
{
    return {nombre_->text(), identityTypes_.doy_codigo(tipodoc_->currentText()), nrodoc_->text(),
            certificados_->currentIndex() < 0 ? QString() : certificados_->currentText()};
}

} // namespace tramidoc::ui
