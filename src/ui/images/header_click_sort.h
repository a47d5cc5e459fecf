#pragma once

#include <QObject>

class QHeaderView;

namespace tramidoc::ui {

// The column a list was last sorted by and in which direction; no column at first.
struct SortState {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
};

// A header click: the same column again reverses the order, another column starts ascending.
[[nodiscard]] SortState afterHeaderClick(SortState last, int column);

// Sorts a list's model when one of its header sections is clicked, under the busy cursor and with
// no sort arrow in the header.
class HeaderClickSort : public QObject {
    Q_OBJECT

public:
    // Lives as long as the header, its parent.
    explicit HeaderClickSort(QHeaderView* header);

    void sortBy(int column);
    [[nodiscard]] SortState state() const { return state_; }

private:
    QHeaderView* header_;
    SortState state_;
};

} // namespace tramidoc::ui
