#pragma once

#include "ui/images/image_list_model.h"

#include <QTreeView>

#include <vector>

namespace tramidoc::ui {

class HeaderClickSort;

// A report-style image list: whole rows, several selectable, sorted by header clicks.
class ImageListView : public QTreeView {
    Q_OBJECT

public:
    ImageListView(ImageListModel::Kind kind, QWidget* parent = nullptr);

    [[nodiscard]] ImageListModel* listModel() const { return model_; }
    // The ids of the selected rows, in list order.
    [[nodiscard]] std::vector<qint64> selectedIds() const;
    // The id of the current row, 0 when there is none.
    [[nodiscard]] qint64 currentId() const;
    void removeIds(const std::vector<qint64>& ids);
    // Selects the rows of those images that are listed and makes `current`'s row the current
    // one, as before the list was loaded again.
    void selectIds(const std::vector<qint64>& ids, qint64 current);

private:
    ImageListModel* model_;
    HeaderClickSort* sort_;
};

} // namespace tramidoc::ui
