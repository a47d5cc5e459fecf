/*
 * Fills the shared document record from a file, the scanner or the server and opens the editor on
 * it. A new command writes over what the last one left in that record. The paths meet in
 * openEditor, which runs the editor through showEditor and then emits editorClosed whatever the
 * result; a command that stops earlier emits nothing.
 */
#include "ui/editor/editor_commands.h"

#include "capture/import_rules.h"
#include "capture/scanner.h"
#include "catalogue/configuration.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "document/document_record.h"
#include "ui/configuration/configuration_command.h"
#include "ui/editor/capture_progress.h"
#include "ui/editor/image_form.h"
#include "ui/editor/open_filter_index.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/file_chooser.h"

#include <QDialog>
#include <QPushButton>

#include <optional>
#include <utility>

namespace tramidoc::ui {

namespace {

// Captions and patterns alternate between the bars. The remembered filter index counts within this
// list, so a new order would make a stored index mean another type.
const QString kFilter =
    QStringLiteral("Imagenes TIF (*.tif,*.tiff)|*.tif;*.tiff|Imagenes JPEG (*.jpg)|*.jpg|"
                   "Imagenes BMP (*.bmp)|*.bmp|Imagenes GIF (*.gif)|*.gif|"
                   "Archivos Adobe PDF (*.pdf)|*.pdf");

} // namespace

EditorCommands::EditorCommands(const DocumentArea& document, const ReferenceLists& references,
                               CustomsArea customs, QWidget* window)
    : QObject(window), document_(document), references_(references), customs_(std::move(customs)),
      window_(window)
{
}

bool EditorCommands::desdeArchivo()
{
    int filterIndex = storedOpenFilterIndex();
    const std::optional<QString> file = fileChooser().openFile(
        window_, QStringLiteral("Abrir imagen"), qtFilters(kFilter), filterIndex);
    if (!file) {
        return false;
    }
    // Reset once a file is chosen: closing the chooser leaves the record as it was.
    TImagen& record = document_.document;
    record.inicializo();
    record.es_alta = true;
    const ImportRules rules = importRulesOf(document_.configuration);
    // A file that gives no page still opens the editor, empty; a cancelled reading opens nothing.
    const bool accepted =
        readFileWithProgress(window_, record.Paginas, *file, rules) != CaptureResult::Cancelled &&
        openEditor() == QDialog::Accepted;
    // Stored after a failed or cancelled reading too, since the person did choose a file.
    storeOpenFilterIndex(filterIndex);
    return accepted;
}

void EditorCommands::desdeScanner()
{
    TImagen& record = document_.document;
    record.inicializo();
    QString scanner;
    try {
        scanner = configuredScanner();
    } catch (const Error& e) {
        // Told first; then the place where it is set.
        mensaje_error(e.message());
        if (ConfigurationCommand* configuration = ConfigurationCommand::of(window_)) {
            configuration->configuracion(QStringLiteral("escaner"));
        }
        return;
    }
    // Unlike a file that fails, a failed scan opens no editor.
    TPaginasImagen scanned;
    if (scanWithProgress(window_, scanned, scanner, record.Paginas) != CaptureResult::Done) {
        return;
    }
    {
        // The block ends before openEditor, so this wait cursor is gone when the editor opens.
        const BusyCursor busy;
        record.es_alta = true;
        for (TPaginaImagen& page : scanned) {
            record.Paginas.add(std::move(page));
        }
        applyImportRules(record.Paginas, importRulesOf(document_.configuration));
    }
    openEditor();
}

bool EditorCommands::load(qint64 id)
{
    if (!document_.document.cargar_de_base(id)) {
        mensaje_error(QStringLiteral("No se pudo obtener imagen del servidor. Imagen=") +
                      formats::integer(id));
        return false;
    }
    return true;
}

bool EditorCommands::modificar(qint64 id)
{
    if (!load(id)) {
        return false;
    }
    // With a number but no Recibido the document still opens for changes.
    const TImagen& record = document_.document;
    // Numbered and answered by customs: it can be looked at, not saved.
    return openEditor(!record.numero_img.isEmpty() && !record.Recibido.isEmpty()) ==
           QDialog::Accepted;
}

void EditorCommands::propiedades(qint64 id)
{
    if (load(id)) {
        openEditor(true);
    }
}

int EditorCommands::openEditor(bool readOnly)
{
    const int result = showEditor(readOnly);
    // Read after the editor has run, so id and date are as it left them.
    const TImagen& record = document_.document;
    emit editorClosed(result == QDialog::Accepted ? record.id : 0, record.fecha);
    return result;
}

int EditorCommands::showEditor(bool readOnly)
{
    // An optional, so that the cursor can go while the editor, in the same scope, lives on.
    std::optional<BusyCursor> busy(std::in_place);
    Timageform editor(document_, references_, customs_, window_);
    // Data first, then the read-only state, which has the last word on what is enabled.
    editor.seteo_imagen();
    editor.setSoloLectura(readOnly);
    busy.reset();
    return run_(editor);
}

} // namespace tramidoc::ui
