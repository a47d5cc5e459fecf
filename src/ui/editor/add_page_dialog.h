#pragma once

#include "session/session_areas.h"

#include <QDialog>

namespace tramidoc::ui {

// Brings pages from a file or the scanner into the record's working container, for the editor
// to append.
class TfrmAgregarPagina : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAgregarPagina(const DocumentArea& document, QWidget* parent = nullptr);

private:
    DocumentArea document_;
};

} // namespace tramidoc::ui
