#pragma once

#include <QDialog>

class QLineEdit;

namespace tramidoc::ui {

// Asks for a folder's name; a blank name is refused and the dialog stays open.
class Tnombre_carpeta : public QDialog {
    Q_OBJECT

public:
    explicit Tnombre_carpeta(QWidget* parent = nullptr);

    // The name as typed, blanks included.
    [[nodiscard]] QString nombre() const;
    void setNombre(const QString& nombre);

    void accept() override;

private:
    QLineEdit* nombre_;
};

} // namespace tramidoc::ui
