/*
 * Shows and checks a declarant's entries and can import a signing certificate without leaving the
 * form. Identity types and certificates are matched by their displayed text, so filling the form,
 * reading it back and reselecting after an import all depend on the names in the two lists.
 * aceptar only checks and closes; the caller takes the result from entries.
 */
#include "ui/declarants/declarant_dialog.h"

#include "common/notifier.h"
#include "reference/document_types.h"
#include "signing/certificate.h"
#include "signing/personal_store.h"
#include "ui/declarants/form_parts.h"
#include "ui/shared/connect_command.h"
#include "ui/shared/file_chooser.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include <optional>

namespace tramidoc::ui {

namespace {

constexpr int kNombreMaxLength = 100;
constexpr int kNroDocMaxLength = 12;

// Turns what is typed or pasted into upper case as it comes in.
class UpperCase final : public QValidator {
public:
    using QValidator::QValidator;

    // Accepts everything and never blocks input: the validator serves only to rewrite the text in
    // place, which the line edit then shows.
    State validate(QString& input, int& /*pos*/) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

Tfrmdeclarante::Tfrmdeclarante(const Ttipo_doc& identityTypes, const TX509Certificate& certificate,
                               QWidget* parent)
    : QDialog(parent), identityTypes_(identityTypes), certificate_(certificate),
      nombre_(new QLineEdit), tipodoc_(new QComboBox), nrodoc_(new QLineEdit),
      certificados_(new QComboBox),
      importar_(new QPushButton(QStringLiteral("&Importar certificado...")))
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
    listCertificates();
    // Filling the list selects its first item, so the selection is cleared to avoid assigning a
    // certificate nobody chose.
    certificados_->setCurrentIndex(-1);
    importar_->setObjectName(QStringLiteral("importar"));
    importar_->setAccessibleName(withoutMnemonic(importar_->text()));
    // Keeps Enter on the default "&Aceptar" button, even while the import button has the focus.
    importar_->setAutoDefault(false);
    connectCommand(importar_, &QPushButton::clicked, this, &Tfrmdeclarante::importarCertificado);

    auto* form = new QFormLayout;
    addRow(form, QStringLiteral("&Nombre:"), nombre_, QStringLiteral("nombre"));
    addRow(form, QStringLiteral("&Tipo Doc.:"), tipodoc_, QStringLiteral("tipodoc"));
    addRow(form, QStringLiteral("N&ro Doc.:"), nrodoc_, QStringLiteral("nrodoc"));
    addRow(form, QStringLiteral("C&ert. Firma:"), certificados_, QStringLiteral("certificados"));
    form->addRow(QString(), importar_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    connect(addAcceptCancel(this, layout), &QPushButton::clicked, this, &Tfrmdeclarante::aceptar);
}

// Expects the lists to be filled already, as the constructor does. findText gives -1 for a text
// that is not listed, and that index clears the selection.
void Tfrmdeclarante::cargo_form(const DeclarantEntries& declarant)
{
    nombre_->setText(declarant.nombre);
    tipodoc_->setCurrentIndex(tipodoc_->findText(identityTypes_.doy_nombre(declarant.tipo_doc)));
    nrodoc_->setText(declarant.nro_doc);
    certificados_->setCurrentIndex(certificados_->findText(declarant.certificado));
}

// Checks run from the top field down and stop at the first failure, so one message appears at a
// time. The certificate is not checked: a declarant may be stored without one.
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

// Clearing drops the current selection, so a caller that wants to keep it must save it and set it
// again.
void Tfrmdeclarante::listCertificates()
{
    certificados_->clear();
    certificados_->addItems(certificate_.cargo_combo_certificados(true, true));
}

// Imports the file, reopens the stored copy to learn its subject name, rebuilds the list and looks
// for that name. Being listed decides whether the certificate is offered for signing.
void Tfrmdeclarante::importarCertificado()
{
    int filter = 0;
    const auto chosen =
        fileChooser().openFile(this, QStringLiteral("Importar certificado"),
                               {QStringLiteral("Certificados PKCS#12 (*.p12 *.pfx)"),
                                QStringLiteral("Todos los archivos (*)")},
                               filter);
    if (!chosen) {
        return;
    }
    const PersonalStore& store = certificate_.store();
    const QString stored = store.importFile(*chosen);
    QString name;
    // A refusal here does not undo the import: the name stays empty, and the refusal's text is
    // shown further down.
    const Refusable<StoreEntry> entry = store.open(stored);
    if (entry) {
        TX509Certificate read;
        read.hold(*entry);
        name = read.Subject().CommonName;
    }
    // What was chosen stays chosen when the new one cannot sign.
    const QString before =
        certificados_->currentIndex() < 0 ? QString() : certificados_->currentText();
    // Must follow the import, so the new certificate can appear, and the saving of `before`, which
    // the rebuild would lose.
    listCertificates();
    // An entry that could not be opened has no name and must not match any item.
    if (const int listed = certificados_->findText(name); !name.isEmpty() && listed >= 0) {
        certificados_->setCurrentIndex(listed);
        notifier().information(QStringLiteral("Se importó el certificado de ") + name);
        return;
    }
    // With "A" chosen before and the new certificate not listed, "A" is selected again; if it has
    // left the list too, nothing is.
    certificados_->setCurrentIndex(certificados_->findText(before));
    // Separates a stored file that does not open from one that opens but is not among the listed
    // certificates.
    if (!entry) {
        notifier().warning(QStringLiteral("Se importó el certificado \"") +
                           QFileInfo(stored).fileName() + QStringLiteral("\", pero no se abre: ") +
                           entry.error().text);
        return;
    }
    notifier().warning(QStringLiteral("Se importó el certificado \"") +
                       QFileInfo(stored).fileName() +
                       QStringLiteral("\", pero no sirve para firmar: no está vigente o no tiene "
                                      "su clave privada"));
}

// The type goes back as the code of its displayed name, and an unselected certificate as an empty
// text.
DeclarantEntries Tfrmdeclarante::entries() const
{
    return {nombre_->text(), identityTypes_.doy_codigo(tipodoc_->currentText()), nrodoc_->text(),
            certificados_->currentIndex() < 0 ? QString() : certificados_->currentText()};
}

} // namespace tramidoc::ui
