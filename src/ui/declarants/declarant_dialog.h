#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace tramidoc {
class TX509Certificate;
class Ttipo_doc;
class __declarantes_imagen;
} // namespace tramidoc

namespace tramidoc::ui {

// The declarant form: shows the shared declarant and, on "Aceptar", checks the entries, copies
// them back into it and stores it.
class Tfrmdeclarante : public QDialog {
    Q_OBJECT

public:
    // Fills the identity type and certificate lists, with nothing chosen.
    Tfrmdeclarante(__declarantes_imagen& declarant, const Ttipo_doc& identityTypes,
                   const TX509Certificate& certificate, QWidget* parent = nullptr);

    // Shows the shared declarant; a type or certificate not in its list is left unchosen.
    void cargo_form();
    // "Aceptar": the first failing check is told and its field takes the focus; otherwise the
    // declarant is stored and the form closes.
    void aceptar();

private:
    __declarantes_imagen& declarant_;
    const Ttipo_doc& identityTypes_;
    QLineEdit* nombre_;
    QComboBox* tipodoc_;
    QLineEdit* nrodoc_;
    QComboBox* certificados_;
};

} // namespace tramidoc::ui
