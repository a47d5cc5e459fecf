#pragma once

#include "session/session_areas.h"

#include <QDialog>

namespace tramidoc::ui {

class ImageViewer;

// Brings pages from a file or the scanner into the record's working container `MultiImage`, for
// the editor to append once the dialog closes with OK. Each source replaces what the other
// brought.
class TfrmAgregarPagina : public QDialog {
    Q_OBJECT

public:
    // Empties `MultiImage`.
    explicit TfrmAgregarPagina(const DocumentArea& document, QWidget* parent = nullptr);

    // "Agregar imagen desde archivo".
    void desdeArchivo();
    // "Agregar imagen desde scanner".
    void desdeScanner();
    // "Aceptar": refused while nothing was brought.
    void accept() override;

private:
    void showFirst();

    DocumentArea document_;
    ImageViewer* imagen_;
};

} // namespace tramidoc::ui
