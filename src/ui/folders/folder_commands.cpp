/*
 * Runs the folder tree's popup menu. Each editing command starts from the selected node, changes
 * the catalogue first and then makes the same change in the tree model, so a catalogue call that
 * throws leaves the tree as it was. Adding and renaming wait for a name dialog that does not
 * block, so their work is done in a callback; deleting asks its question and goes on in the same
 * call. "Actualizar" hands over to the rebuild_ callback.
 */
#include "ui/folders/folder_commands.h"

#include "catalogue/folders.h"
#include "common/notifier.h"
#include "ui/folders/folder_name_dialog.h"
#include "ui/folders/folder_tree_model.h"
#include "ui/folders/folder_tree_view.h"
#include "ui/shared/connect_command.h"

#include <QMenu>
#include <QPersistentModelIndex>

#include <utility>

namespace tramidoc::ui {

namespace {

// Opens the folder-name dialog window-modal and hands the typed name to `accepted`; the dialog
// deletes itself when it closes.
void askName(QWidget* parent, const QString& initial,
             const std::function<void(const QString&)>& accepted)
{
    auto* dialog = new Tnombre_carpeta(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNombre(initial);
    // The callback is copied into the lambda because open() returns at once and askName's
    // arguments are gone by the time the name is accepted. Cancelling never calls it.
    connectCommand(dialog, &QDialog::accepted, dialog,
                   [dialog, accepted] { accepted(dialog->nombre()); });
    dialog->open();
}

} // namespace

FolderCommands::FolderCommands(FolderTreeView* tree, const CatalogueArea& catalogue,
                               std::function<void()> rebuild)
    : QObject(tree), tree_(tree), catalogue_(catalogue), rebuild_(std::move(rebuild)),
      menu_(new QMenu(tree)), carpetas_(new QMenu(QStringLiteral("&Carpetas"), menu_))
{
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    carpetas_->setObjectName(QStringLiteral("Carpetas1"));
    carpetas_->menuAction()->setObjectName(QStringLiteral("Carpetas1"));
    carpetas_->setAccessibleName(QStringLiteral("Carpetas"));
    menu_->addMenu(carpetas_);
    addAction(carpetas_, QStringLiteral("Agregar1"), QStringLiteral("&Agregar"),
              &FolderCommands::agregar);
    addAction(carpetas_, QStringLiteral("Modificar1"), QStringLiteral("&Modificar"),
              &FolderCommands::modificar);
    addAction(carpetas_, QStringLiteral("Eliminar1"), QStringLiteral("&Eliminar"),
              &FolderCommands::eliminar);
    QAction* actualizar = menu_->addAction(QStringLiteral("&Actualizar"));
    actualizar->setObjectName(QStringLiteral("Actualizar1"));
    connectCommand(actualizar, &QAction::triggered, this, [this] { rebuild_(); });
    connect(menu_, &QMenu::aboutToShow, this, &FolderCommands::showFor);

    // The popup opens by the mouse's right button or the keyboard's menu key (Shift+F10).
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(tree_->viewport()->mapToGlobal(pos)); });
}

QAction* FolderCommands::addAction(QMenu* menu, const QString& name, const QString& text,
                                   void (FolderCommands::*command)())
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    connectCommand(action, &QAction::triggered, this, command);
    return action;
}

void FolderCommands::showFor()
{
    const std::optional<TReg_Nodo> nodo = tree_->selectedNodo();
    // Id 0 keeps the submenu even when it is marked sistema, so folders can be added under it;
    // modificar and eliminar still turn away any sistema node. Without a selection only
    // "Actualizar" remains.
    carpetas_->menuAction()->setVisible(nodo && (!nodo->sistema || nodo->id == 0));
}

void FolderCommands::agregar()
{
    const QModelIndex selected = tree_->selectedIndex();
    if (!selected.isValid()) {
        return;
    }
    // A plain index is good only until the model changes, and the tree can be read again while the
    // dialog is open. The persistent one follows its row or turns invalid, which the callback
    // checks before using it.
    const QPersistentModelIndex parent(selected);
    askName(tree_, {}, [this, parent](const QString& nombre) {
        if (!parent.isValid()) {
            return; // the tree was read again meanwhile
        }
        const int padre = tree_->folderModel()->nodo(parent).id;
        const TReg_Nodo nodo = catalogue_.folders.agregar_carpeta(padre, nombre);
        tree_->folderModel()->addFolder(parent, nodo, nombre);
    });
}

void FolderCommands::modificar()
{
    const QModelIndex selected = tree_->selectedIndex();
    // Checked here as well as in showFor, since the submenu also opens on id 0 and this method is
    // public.
    if (!selected.isValid() || tree_->folderModel()->nodo(selected).sistema) {
        return;
    }
    const QPersistentModelIndex folder(selected);
    askName(tree_, selected.data().toString(), [this, folder](const QString& nombre) {
        if (!folder.isValid()) {
            return;
        }
        const QString renamed =
            catalogue_.folders.renombrar(tree_->folderModel()->nodo(folder).id, nombre);
        // The tree takes the name renombrar returns, not the one typed.
        tree_->folderModel()->renameFolder(folder, renamed);
    });
}

void FolderCommands::eliminar()
{
    const QModelIndex selected = tree_->selectedIndex();
    if (!selected.isValid() || tree_->folderModel()->nodo(selected).sistema) {
        return;
    }
    // The id is taken while the row still exists, and serves both the check and the deletion.
    const int id = tree_->folderModel()->nodo(selected).id;
    // Tested before the question, so nobody is asked to confirm a deletion that would then be
    // refused.
    if (!catalogue_.folders.PuedeEliminar(id)) {
        mensaje_error(QStringLiteral(
            "La carpeta no se puede eliminar, ya que tiene carpetas y/o imágenes hijas"));
        return;
    }
    if (notifier().question(QStringLiteral("Confirmacíón"),
                            QStringLiteral("Realmente desea borrar la carpeta ?"),
                            Notifier::Buttons::YesNo) != Notifier::Button::Yes) {
        return;
    }
    // The row goes only after the catalogue has deleted the folder; if Eliminar throws, it stays
    // in the tree.
    catalogue_.folders.Eliminar(id);
    tree_->folderModel()->removeFolder(selected);
}

} // namespace tramidoc::ui
