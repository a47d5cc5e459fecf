/*
 * Shows an ImageListModel as a flat list and translates between its rows and image ids. The ids
 * are read through the model's IdRole or its rows, so selectedIds() and currentId() taken before a
 * reload can be handed to selectIds() after it, even though the row numbers may have changed.
 * Sorting is left to HeaderClickSort, which works on the header.
 */
#include "ui/images/image_list_view.h"

#include "ui/images/header_click_sort.h"

#include <QHeaderView>

#include <algorithm>
#include <unordered_set>

namespace tramidoc::ui {

ImageListView::ImageListView(ImageListModel::Kind kind, QWidget* parent)
    : QTreeView(parent), model_(new ImageListModel(kind, this))
{
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true); // keeps 100,000 rows cheap to lay out
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are filed by dragging them onto the folder tree, which does the move itself.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::MoveAction);
    header()->setStretchLastSection(false);
    header()->resizeSection(ImageListModel::Numero, 126);
    header()->resizeSection(ImageListModel::NroDna, 90);
    header()->resizeSection(ImageListModel::Fecha, 90);
    header()->resizeSection(ImageListModel::Pais, 170);
    sort_ = new HeaderClickSort(header());
}

std::vector<qint64> ImageListView::selectedIds() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows() promises no order, so the rows are sorted by position: rows clicked as 7, 2,
    // 5 give the ids of rows 2, 5, 7.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<qint64> ids;
    ids.reserve(static_cast<size_t>(rows.size()));
    for (const QModelIndex& row : rows) {
        ids.push_back(row.data(ImageListModel::IdRole).toLongLong());
    }
    return ids;
}

qint64 ImageListView::currentId() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.siblingAtColumn(0).data(ImageListModel::IdRole).toLongLong()
                             : 0;
}

void ImageListView::selectIds(const std::vector<qint64>& ids, qint64 current)
{
    // A set, so each listed row costs one lookup however many ids are wanted. Ids that are no
    // longer listed match nothing and are dropped.
    const std::unordered_set<qint64> wanted(ids.begin(), ids.end());
    QItemSelection rows;
    QModelIndex currentRow;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const qint64 id = model_->rows()[static_cast<size_t>(row)].id;
        const QModelIndex index = model_->index(row, 0);
        if (wanted.contains(id)) {
            rows.select(index, index);
        }
        if (id == current) {
            currentRow = index;
        }
    }
    if (currentRow.isValid()) {
        // NoUpdate moves the current row without touching the selection, which is set below; the
        // current row need not be a selected one.
        selectionModel()->setCurrentIndex(currentRow, QItemSelectionModel::NoUpdate);
        scrollTo(currentRow);
    }
    // Replaces the whole selection, so an empty `ids`, or one with no listed image, leaves nothing
    // selected.
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ImageListView::removeIds(const std::vector<qint64>& ids)
{
    model_->removeIds(ids);
}

} // namespace tramidoc::ui
