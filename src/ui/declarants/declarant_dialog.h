#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tramidoc {
class TX509Certificate;
class Ttipo_doc;
} // namespace tramidoc

namespace tramidoc::ui {

// What the declarant form shows and gives back: a declarant's fields but its code.
struct DeclarantEntries {
    QString nombre;
    int tipo_doc = 0;
    QString nro_doc;
    // Empty when no certificate is chosen.
    QString certificado;
};

// The declarant form: shows a declarant's entries and, on "Aceptar", checks them and closes with
// OK; the caller reads them back and stores them.
class Tfrmdeclarante : public QDialog {
    Q_OBJECT

public:
    // Fills the identity type and certificate lists, with nothing chosen.
    Tfrmdeclarante(const Ttipo_doc& identityTypes, const TX509Certificate& certificate,
                   QWidget* parent = nullptr);

    // Shows a declarant; a type or certificate not in its list is left unchosen.
    void cargo_form(const DeclarantEntries& declarant);
    // "Aceptar": the first failing check is told and its field takes the focus; otherwise the
    // form closes with OK.
    void aceptar();
    // The entries as typed and chosen, the type as its code.
    [[nodiscard]] DeclarantEntries entries() const;
    // "Importar certificado...": a PKCS#12 file the person picks goes into the personal store
    // as `tramidocctl cert import` puts it (its password asked through the notifier), and is
    // chosen when it can sign.
    void importarCertificado();

private:
    void listCertificates();

    const Ttipo_doc& identityTypes_;
    const TX509Certificate& certificate_;
    QLineEdit* nombre_;
    QComboBox* tipodoc_;
    QLineEdit* nrodoc_;
    QComboBox* certificados_;
    QPushButton* importar_;
};

} // namespace tramidoc::ui
