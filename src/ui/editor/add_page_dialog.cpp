/*
 * Gathers pages to be added to a document, from a file or from the scanner, and previews the first
 * one. Both sources fill the document area's shared MultiImage, which is emptied when the dialog
 * opens and is where the accepted pages are left for the editor. Accepting requires at least one
 * page there.
 */
#include "ui/editor/add_page_dialog.h"

#include "capture/scanner.h"
#include "common/notifier.h"
#include "document/document_record.h"
#include "ui/editor/capture_progress.h"
#include "ui/editor/open_filter_index.h"
#include "ui/images/image_viewer.h"
#include "ui/shared/connect_command.h"
#include "ui/shared/file_chooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tramidoc::ui {

namespace {

// Captions and patterns alternate, separated by "|", with ";" between the patterns of one entry.
// qtFilters converts this for the file chooser, and the remembered filter index counts on the
// order of the entries.
const QString kFilter =
    QStringLiteral("Documentos TIF (*.tif,*.tiff)|*.tif;*.tiff|Imagenes JPEG (*.jpg)|*.jpg|"
                   "Imagenes BMP (*.bmp)|*.bmp|Imagenes GIF (*.gif)|*.gif|"
                   "Archivos Adobe PDF (*.pdf)|*.pdf");

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return b;
}

} // namespace

// The window flags ask for a title bar without the system's close button, leaving the dialog's own
// buttons to end it.
TfrmAgregarPagina::TfrmAgregarPagina(const DocumentArea& document, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      document_(document), imagen_(new ImageViewer(this))
{
    setObjectName(QStringLiteral("frmAgregarPagina"));
    setWindowTitle(QStringLiteral("Agregar página a la imágen"));
    setAccessibleName(windowTitle());
    // Pages left from an earlier use would otherwise pass the check in accept without anything
    // having been added.
    document_.document.MultiImage.clear();

    QPushButton* archivo =
        button(QStringLiteral("Agregar imagen desde &archivo"), "btnDesdeArchivo", this);
    QPushButton* scanner =
        button(QStringLiteral("Agregar imagen desde &scanner"), "btnDesdeScanner", this);
    connectCommand(archivo, &QPushButton::clicked, this, &TfrmAgregarPagina::desdeArchivo);
    connectCommand(scanner, &QPushButton::clicked, this, &TfrmAgregarPagina::desdeScanner);
    imagen_->setObjectName(QStringLiteral("imagen"));
    imagen_->setAccessibleName(QStringLiteral("Vista previa"));
    imagen_->setMinimumSize(360, 420);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* aceptar = button(QStringLiteral("Aceptar"), "BitBtn1", this);
    QPushButton* cancelar = button(QStringLiteral("Cancelar"), "BitBtn2", this);
    buttons->addButton(aceptar, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelar, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAgregarPagina::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmAgregarPagina::reject);

    auto* sources = new QHBoxLayout;
    sources->addWidget(archivo);
    sources->addWidget(scanner);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sources);
    layout->addWidget(imagen_, 1);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A chosen file replaces the pages gathered so far instead of joining them; cancelling the file
// chooser leaves pages and preview untouched.
void TfrmAgregarPagina::desdeArchivo()
{
    int filterIndex = storedOpenFilterIndex();
    const std::optional<QString> file = fileChooser().openFile(this, QStringLiteral("Abrir imagen"),
                                                               qtFilters(kFilter), filterIndex);
    if (!file) {
        return;
    }
    TPaginasImagen& container = document_.document.MultiImage;
    container.clear();
    // Emptied before reading, so a failed or cancelled read does not leave the preview showing a
    // page that is no longer held.
    imagen_->setPage({});
    // Read as it is: the editor applies the import rules to the whole document once it appends.
    if (readFileWithProgress(this, container, *file, {},
                             QStringLiteral("No se pudo abrir archivo \"") + *file +
                                 QLatin1Char('"')) == CaptureResult::Done) {
        showFirst();
        // Remembered only after a successful read, so a failed attempt does not change the filter
        // offered next time.
        storeOpenFilterIndex(filterIndex);
    }
}

void TfrmAgregarPagina::desdeScanner()
{
    const QString scanner = configuredScanner();
    TPaginasImagen& container = document_.document.MultiImage;
    // The preview stays blank unless the scan finishes as Done; the scanner name is fetched first,
    // so a failure there leaves the old preview in place.
    imagen_->setPage({});
    if (scanWithProgress(this, container, scanner, document_.document.Paginas) ==
        CaptureResult::Done) {
        showFirst();
    }
}

// Refuses to close while no page is held. Rejecting skips this check and leaves MultiImage as it
// is.
void TfrmAgregarPagina::accept()
{
    if (document_.document.MultiImage.empty()) {
        mensaje_error(QStringLiteral("No se ha agregado Imagen"));
        return;
    }
    QDialog::accept();
}

// Needs at least one page, since it takes item 0; both callers reach it only after a capture that
// ended as Done.
void TfrmAgregarPagina::showFirst()
{
    imagen_->setPage(document_.document.MultiImage.get_item(0).image());
}

} // namespace tramidoc::ui
