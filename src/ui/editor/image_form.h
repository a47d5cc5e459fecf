#pragma once

#include "session/session_areas.h"

#include <QDialog>

class QPushButton;

namespace tramidoc::ui {

// The editor of one document: its pages and its data, over the one document record.
class Timageform : public QDialog {
    Q_OBJECT

public:
    Timageform(const DocumentArea& document, const ReferenceLists& references, CustomsArea customs,
               QWidget* parent = nullptr);

    // Shows the record: its pages and its data.
    void seteo_imagen();
    // Hidden for a document customs numbered and answered: it can be looked at, not saved.
    [[nodiscard]] QPushButton* btnGuardar() const { return btnGuardar_; }

private:
    DocumentArea document_;
    ReferenceLists references_;
    CustomsArea customs_;
    QPushButton* btnGuardar_;
};

} // namespace tramidoc::ui
