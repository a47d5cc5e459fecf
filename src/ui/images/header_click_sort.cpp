/*
 * Turns a click on a header section into a sort of the model behind it. The last column and
 * direction are kept here, and the next pair is derived from them.
 */
#include "ui/images/header_click_sort.h"

#include "ui/shared/busy_cursor.h"

#include <QAbstractItemModel>
#include <QHeaderView>

namespace tramidoc::ui {

// From the initial column -1, clicks on 2, 2 and 0 give ascending, descending, ascending.
SortState afterHeaderClick(SortState last, int column)
{
    if (column == last.column) {
        const Qt::SortOrder reversed =
            last.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        return {column, reversed};
    }
    return {column, Qt::AscendingOrder};
}

HeaderClickSort::HeaderClickSort(QHeaderView* header) : QObject(header), header_(header)
{
    // The view's own sorting would draw the arrow and keep its own direction.
    header_->setSortIndicatorShown(false);
    // QHeaderView emits sectionClicked only while its sections are clickable.
    header_->setSectionsClickable(true);
    connect(header_, &QHeaderView::sectionClicked, this, &HeaderClickSort::sortBy);
}

void HeaderClickSort::sortBy(int column)
{
    state_ = afterHeaderClick(state_, column);
    if (QAbstractItemModel* model = header_->model()) {
        const BusyCursor busy;
        model->sort(state_.column, state_.order);
    }
}

} // namespace tramidoc::ui
