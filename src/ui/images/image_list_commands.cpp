/*
 * Builds the image list's popup menu and key actions and runs their commands on the selected rows.
 * Commands read the selection, and where it matters the shown folder, when they run, and do
 * nothing without a selection. Opening and showing properties only emit a signal; the commands
 * that change documents then load the list again through the refresh callback, except the server
 * deletion, which takes the deleted rows out itself. The shown folder decides both which menu
 * items appear and what a deletion means.
 */
#include "ui/images/image_list_commands.h"

#include "catalogue/folder_contents.h"
#include "catalogue/system_folders.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "customs/dna_numbering.h"
#include "document/document_record.h"
#include "ui/images/image_list_view.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/connect_command.h"
#include "ui/shared/file_chooser.h"

#include <QFileInfo>
#include <QMenu>
#include <QMetaMethod>

#include <utility>

namespace tramidoc::ui {

ImageListCommands::ImageListCommands(ImageListView* list, ShownFolder shownFolder,
                                     std::function<void()> refresh, const CatalogueArea& catalogue,
                                     const DocumentArea& document, bool eliminarEnServidor)
    : QObject(list), list_(list), shownFolder_(std::move(shownFolder)),
      refresh_(std::move(refresh)), catalogue_(catalogue), document_(document),
      eliminarEnServidor_(eliminarEnServidor), menu_(new QMenu(list))
{
    menu_->setObjectName(QStringLiteral("PopupMenu2"));
    modificar_ =
        addCommand(QStringLiteral("&Modificar"), "Modificar1", &ImageListCommands::modificar);
    menu_->setDefaultAction(modificar_);
    // Enter on a row opens it, as a double click does.
    auto* enterKey = new QAction(QStringLiteral("Modificar"), list_);
    enterKey->setObjectName(QStringLiteral("ModificarTecla"));
    // Return is the main key and Enter the one on the keypad; Qt treats them as two keys.
    enterKey->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The shortcut works only while the list itself has the focus, so Enter pressed in another
    // widget of the window is not taken.
    enterKey->setShortcutContext(Qt::WidgetShortcut);
    connectCommand(enterKey, &QAction::triggered, this, &ImageListCommands::modificar);
    list_->addAction(enterKey);
    propiedades_ =
        addCommand(QStringLiteral("&Propiedades"), "Propiedades1", &ImageListCommands::propiedades);
    addCommand(QStringLiteral("&Eliminar"), "N4", &ImageListCommands::eliminar);
    // The key is an action of its own: unlike the menu item, it asks before deleting.
    auto* deleteKey = new QAction(QStringLiteral("Eliminar"), list_);
    deleteKey->setObjectName(QStringLiteral("EliminarTecla"));
    deleteKey->setShortcut(QKeySequence::Delete);
    // Limited to the focused list as well, so Delete in another widget cannot delete documents.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connectCommand(deleteKey, &QAction::triggered, this, &ImageListCommands::eliminarByKey);
    list_->addAction(deleteKey);
    numerar_ =
        addCommand(QStringLiteral("&Numerar DNA Manual"), "N1", &ImageListCommands::numerarManual);
    verErrores_ =
        addCommand(QStringLiteral("&Ver errores ..."), "N2", &ImageListCommands::verErrores);
    addCommand(QStringLiteral("&Guardar como ..."), "Guardarcomo1",
               &ImageListCommands::guardarComo);
    marcar_ = addCommand(QStringLiteral("M&arcar como no numerada en DNA"), "N3",
                         &ImageListCommands::marcarNoNumerada);
    // The item is created either way and only its visibility follows the switch; prepareMenu()
    // does not touch it.
    addCommand(QStringLiteral("Eliminar &Imagen en Servidor"), "EliminarImagenenServidor1",
               &ImageListCommands::eliminarEnServidor)
        ->setVisible(eliminarEnServidor_);

    // The items are adjusted at each opening, since the shown folder and the signal connections
    // can change in between.
    connect(menu_, &QMenu::aboutToShow, this, &ImageListCommands::prepareMenu);
    // Qt asks for the menu on a right click and on the Menu key or Shift+F10.
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, &ImageListCommands::popup);
    connectCommand(list_, &QAbstractItemView::doubleClicked, this, &ImageListCommands::modificar);
}

QAction* ImageListCommands::addCommand(const QString& text, const char* name,
                                       void (ImageListCommands::*command)())
{
    QAction* action = menu_->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connectCommand(action, &QAction::triggered, this, command);
    return action;
}

void ImageListCommands::popup(const QPoint& pos)
{
    // The requested position is in viewport coordinates, as for any Qt scroll area, so the
    // viewport does the mapping.
    menu_->popup(list_->viewport()->mapToGlobal(pos));
}

void ImageListCommands::prepareMenu()
{
    // Without a listener the command would do nothing, so the item is greyed out instead.
    modificar_->setEnabled(
        isSignalConnected(QMetaMethod::fromSignal(&ImageListCommands::modifyRequested)));
    propiedades_->setEnabled(
        isSignalConnected(QMetaMethod::fromSignal(&ImageListCommands::propertiesRequested)));
    const std::optional<TReg_Nodo> folder = shownFolder_();
    if (!folder) {
        numerar_->setVisible(false); // the other two keep what the last folder gave them
        return;
    }
    const bool system = folder->sistema;
    // Compares the id alone; the conditions below pair it with the `sistema` flag, so a user
    // folder never counts as one of the system kinds. A user folder thus shows only `marcar_` of
    // these three, while Rechazadas shows the other two.
    const auto is = [&folder](SystemFolder kind) { return folder->id == folderId(kind); };
    numerar_->setVisible(system && (is(SystemFolder::Pendientes) || is(SystemFolder::Enviadas) ||
                                    is(SystemFolder::Rechazadas)));
    verErrores_->setVisible(system && is(SystemFolder::Rechazadas));
    marcar_->setVisible(!system || is(SystemFolder::Numeradas) || is(SystemFolder::Busqueda));
}

// Commands that work on a single image take the first selected id and ignore the rest. Since 0
// means no selection, callers must test for it.
qint64 ImageListCommands::selectedId() const
{
    const std::vector<qint64> ids = list_->selectedIds();
    return ids.empty() ? 0 : ids.front();
}

// Runs `work` before returning, so the callers' lambdas may capture locals by reference. A failure
// is passed on after the refresh, which leaves reporting it to the caller.
void ImageListCommands::thenRefresh(const std::function<void()>& work)
{
    // The list shows what was done even when a step failed half-way.
    try {
        work();
    } catch (...) {
        refresh_();
        throw;
    }
    refresh_();
}

void ImageListCommands::modificar()
{
    const qint64 id = selectedId();
    if (id != 0) {
        emit modifyRequested(id);
    }
}

void ImageListCommands::propiedades()
{
    const qint64 id = selectedId();
    if (id != 0) {
        emit propertiesRequested(id);
    }
}

void ImageListCommands::eliminar()
{
    eliminarSelected(false);
}

void ImageListCommands::eliminarByKey()
{
    eliminarSelected(true);
}

// Folder and ids are taken once at the start, so the question, the kind of deletion and the loop
// all refer to the same selection.
void ImageListCommands::eliminarSelected(bool askBeforeDeleting)
{
    const std::optional<TReg_Nodo> folder = shownFolder_();
    const std::vector<qint64> ids = list_->selectedIds();
    if (!folder || ids.empty()) {
        return;
    }
    // In a user folder only the filing is undone and the document remains, so no question is asked
    // there even for the key.
    if (askBeforeDeleting && folder->sistema) {
        const QString question = ids.size() == 1
                                     ? QStringLiteral("¿Eliminar 1 documento del catálogo?")
                                     : QStringLiteral("¿Eliminar %1 documentos del catálogo?")
                                           .arg(formats::integer(static_cast<qint64>(ids.size())));
        if (notifier().question(question, Notifier::Buttons::OkNo) != Notifier::Button::Ok) {
            return;
        }
    }
    thenRefresh([&] {
        // Set only after the question has been answered, so the dialog does not appear under the
        // busy cursor.
        const BusyCursor busy;
        // The ids are handled one by one and an exception ends the loop. If the third of five
        // fails, the first two stay deleted, the last two are untouched, and the refresh shows
        // that state.
        for (const qint64 id : ids) {
            // A system folder (or the root) shows the images themselves; a user folder only
            // files them.
            if (folder->sistema) {
                document_.document.eliminar(id);
            } else {
                catalogue_.folderContents.desasociar_imagen_de_carpeta(id, folder->id);
            }
        }
    });
}

void ImageListCommands::numerarManual()
{
    const qint64 id = selectedId();
    if (id == 0) {
        return;
    }
    const std::optional<QString> answer = notifier().inputText(
        QStringLiteral("Numeración Manual DNA"),
        QStringLiteral("Ingrese el número DNA para la imágen"), QString(), false);
    thenRefresh([&] {
        // Cancelling and confirming an empty text are treated alike: nothing is numbered. As the
        // test sits inside thenRefresh(), the list is still loaded again.
        if (!answer || answer->isEmpty()) {
            return;
        }
        DnaNumbering(catalogue_.connection).numerarManual(id, *answer);
    });
}

void ImageListCommands::verErrores()
{
    const qint64 id = selectedId();
    if (id != 0) {
        notifier().warning(QStringLiteral("Errores DNA"),
                           DnaNumbering(catalogue_.connection).texto_del_error(id));
    }
}

// Saves the first selected image in a fixed order: choose the file, load the image, confirm an
// overwrite, write. Each step can end the command before the target file is touched.
void ImageListCommands::guardarComo()
{
    const qint64 id = selectedId();
    if (id == 0) {
        return;
    }
    int filterIndex = 1;
    const std::optional<QString> file =
        fileChooser().saveFile(list_, QStringLiteral("Guardar como"),
                               qtFilters(QStringLiteral("TIFF (*.tif)|*.tif")), filterIndex);
    if (!file) {
        return;
    }
    // A reference, not a copy: the image is loaded into the very record the delete commands also
    // work through.
    TImagen& record = document_.document;
    bool loaded = false;
    {
        const BusyCursor busy;
        loaded = record.cargar_de_base(id);
    }
    // Without its pages there is nothing to write, and the file must stay as it is.
    if (!loaded) {
        mensaje_error(QStringLiteral("No se pudo obtener imagen del servidor. Imagen=") +
                      formats::integer(id));
        return;
    }
    // Asked after loading, so the user is not made to confirm replacing a file when there is no
    // image to write.
    if (QFileInfo::exists(*file) &&
        notifier().question(QStringLiteral("Archivo ya existe: Desea sobreescribirlo?"),
                            Notifier::Buttons::OkNo) != Notifier::Button::Ok) {
        return;
    }
    // The copy replaces the file whole only once written, so a failed write keeps the old one.
    const BusyCursor busy;
    // Another extension than the filter's writes nothing, and says nothing.
    static_cast<void>(record.salvar_archivo(*file));
}

void ImageListCommands::marcarNoNumerada()
{
    const std::vector<qint64> ids = list_->selectedIds();
    if (ids.empty()) {
        return;
    }
    // The question is part of the work, so answering No also loads the list again.
    thenRefresh([&] {
        if (notifier().question(
                QStringLiteral("Atención"),
                QStringLiteral("Realmente desea marcar a la imagen/es como no numerada?"),
                Notifier::Buttons::YesNo) != Notifier::Button::Yes) {
            return;
        }
        const BusyCursor busy;
        DnaNumbering numbering(catalogue_.connection);
        // A single numbering object serves the whole selection. An exception leaves the remaining
        // ids unchanged, while those before it keep their new state.
        for (const qint64 id : ids) {
            numbering.DesnumerarDNA(id);
        }
    });
}

// Deletes the documents themselves, where eliminar() in the same user folder would only unfile
// them. In a system folder the command does nothing, even if its menu item is visible.
void ImageListCommands::eliminarEnServidor()
{
    const std::optional<TReg_Nodo> folder = shownFolder_();
    const std::vector<qint64> ids = list_->selectedIds();
    if (!folder || folder->sistema || ids.empty()) {
        return;
    }
    if (notifier().question(QStringLiteral("Seguro desea Eliminar las imagenes seleccionadas?"),
                            Notifier::Buttons::OkNo) != Notifier::Button::Ok) {
        return;
    }
    const BusyCursor busy;
    std::vector<qint64> gone;
    try {
        for (const qint64 id : ids) {
            document_.document.eliminar(id);
            // Recorded only after the deletion has returned. If 11 fails among 10, 11 and 12,
            // `gone` holds just 10, and the rows of 11 and 12 stay listed.
            gone.push_back(id);
        }
    } catch (...) {
        list_->removeIds(gone);
        throw;
    }
    // The rows are taken out directly, with no refresh of the whole list.
    list_->removeIds(gone);
}

} // namespace tramidoc::ui
