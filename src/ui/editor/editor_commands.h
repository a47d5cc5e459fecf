#pragma once

#include "session/session_areas.h"
#include "ui/shared/dialog_runner.h"

#include <QDate>
#include <QObject>

class QWidget;

namespace tramidoc::ui {

// The main window's commands that open the editor on the document record: a new document from a
// file or from the scanner, and a listed one to look at or change.
class EditorCommands : public QObject {
    Q_OBJECT

public:
    // The editor opens over `window`, which also owns this object.
    EditorCommands(const DocumentArea& document, const ReferenceLists& references,
                   CustomsArea customs, QWidget* window);

    void setDialogRunner(DialogRunner runner) { run_ = std::move(runner); }

    // "Agregar" / "Desde Archivo": true when the editor closed with OK, so the list shows the new
    // document.
    bool desdeArchivo();
    // "Escanear" / "Desde Scanner".
    void desdeScanner();
    // "Modificar" and a double click on a listed image: true when the editor saved it.
    bool modificar(qint64 id);
    // The list's "Propiedades": the listed image's data, to look at only.
    void propiedades(qint64 id);

signals:
    // Every time an editor closed, with the id and date of the document it saved (0 and the
    // record's date when it saved none).
    void editorClosed(qint64 saved, const QDate& fecha);

private:
    // Shows the record in a new editor and tells when it closed.
    int openEditor(bool readOnly = false);
    // Shows the record in a new editor; `readOnly` hides "Guardar".
    int showEditor(bool readOnly = false);
    // Loads listed image `id` into the record; false, having said so, when it cannot.
    bool load(qint64 id);

    DocumentArea document_;
    ReferenceLists references_;
    CustomsArea customs_;
    QWidget* window_;
    DialogRunner run_ = execDialog;
};

} // namespace tramidoc::ui
