/*
 * Shows the folder tree and turns a drop on a user folder into the droppedOn signal. The move and
 * drop handlers decide by the node under the pointer, through acceptsDropOn, and leave the dragged
 * data unread; what a drop does is up to the signal's receiver. reload renews the model first and
 * then sets which nodes are open.
 */
#include "ui/folders/folder_tree_view.h"

#include "ui/folders/folder_tree_model.h"

#include <QDragMoveEvent>
#include <QDropEvent>

namespace tramidoc::ui {

namespace {

constexpr int kIndent = 35;

} // namespace

FolderTreeView::FolderTreeView(FolderTreeModel* model, QWidget* parent)
    : QTreeView(parent), model_(model)
{
    setObjectName(QStringLiteral("arbol"));
    setAccessibleName(QStringLiteral("Carpetas"));
    setModel(model_);
    setHeaderHidden(true);
    setIndentation(kIndent);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    // The root stays open: collapsing it, by key or by mouse, opens it again at once.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (index == model_->rootIndex()) {
            expand(index);
        }
    });
}

void FolderTreeView::reload()
{
    // If the read throws, nothing below runs, so the old tree also keeps its open folders.
    model_->reload();
    collapseAll();
    expand(model_->rootIndex());
}

QModelIndex FolderTreeView::selectedIndex() const
{
    // Single selection over one column gives at most one index.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

std::optional<TReg_Nodo> FolderTreeView::selectedNodo() const
{
    const QModelIndex selected = selectedIndex();
    if (!selected.isValid()) {
        return std::nullopt;
    }
    return model_->nodo(selected);
}

bool FolderTreeView::acceptsDropOn(const QModelIndex& index) const
{
    return index.isValid() && !model_->nodo(index).sistema;
}

void FolderTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Whatever is dragged; the node under the pointer decides while it moves.
    event->setDropAction(Qt::MoveAction);
    // Without this acceptance Qt would send no move events, and no node could be tried.
    event->accept();
}

void FolderTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Called first, because the base class sets the event's acceptance by its own rules, and the
    // test below must have the last word.
    QTreeView::dragMoveEvent(event); // scrolls near the edges
    if (acceptsDropOn(indexAt(event->position().toPoint()))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void FolderTreeView::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!acceptsDropOn(target)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The base dropEvent isn't called, so Qt moves no rows in the model; only the folder's id goes
    // out.
    emit droppedOn(model_->nodo(target).id);
}

} // namespace tramidoc::ui
