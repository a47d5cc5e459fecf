/*
 * Holds a list's image rows for Qt views, sorts them in place and packs dragged rows into mime
 * data. Shown text and sort keys both come from key(), so a column is ordered by the text it
 * displays, compared as columnType() says. Setting new rows resets the model, while removing and
 * sorting announce the exact change, so that selections stay with their rows.
 */
#include "ui/images/image_list_model.h"

#include "ui/shared/icon_lists.h"

#include <QMimeData>

#include <set>
#include <unordered_set>
#include <utility>

namespace tramidoc::ui {

namespace {

const QString kReviewText =
    QStringLiteral("Por revisar: la carpeta de entrada lo archivó sin que nadie lo mirara");

} // namespace

ImageListModel::ImageListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind)
{
}

void ImageListModel::setRows(std::vector<ImageListRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ImageListModel::removeIds(const std::vector<qint64>& ids)
{
    // A set keeps the lookup quick for long lists; repeated ids and ids not in the list have no
    // effect.
    const std::unordered_set<qint64> gone(ids.begin(), ids.end());
    // From the end, one block of neighbouring rows at a time, so the views keep their place.
    int last = static_cast<int>(rows_.size()) - 1;
    while (last >= 0) {
        if (!gone.contains(rows_[static_cast<size_t>(last)].id)) {
            --last;
            continue;
        }
        // Widens the block upwards over neighbouring rows. With rows 1, 2 and 4 of six to go, row
        // 4 is removed first and then 1 to 2; going upwards leaves the lower row numbers valid.
        int first = last;
        while (first > 0 && gone.contains(rows_[static_cast<size_t>(first - 1)].id)) {
            --first;
        }
        beginRemoveRows({}, first, last);
        // The Qt range includes `last`, while erase() stops before its end, hence the + 1.
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

ColumnType ImageListModel::columnType(int column) const
{
    switch (column) {
    case NroDna: return ColumnType::Number;
    // Only a folder's list compares this column as dates; other kinds compare its text.
    case Fecha: return kind_ == Kind::Folder ? ColumnType::Date : ColumnType::Text;
    default: return ColumnType::Text;
    }
}

int ImageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid and out-of-range indexes, so the row access below needs no check of its own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ImageListRow& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return key(row, index.column());
    case IdRole: return row.id;
    case ReviewRole: return row.porRevisar;
    case Qt::DecorationRole:
        // The icon marks one cell per row, while the tooltip and the accessible description below
        // apply to every cell.
        if (row.porRevisar && index.column() == Numero) {
            return reviewIcon();
        }
        return {};
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        if (row.porRevisar) {
            return kReviewText;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (kind_ == Kind::Folder && index.column() == NroDna) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default: return {};
    }
}

QVariant ImageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case Numero: return QStringLiteral("Numero");
    case NroDna: return QStringLiteral("Nro DNA");
    case Fecha: return QStringLiteral("Fecha");
    case Pais: return QStringLiteral("Pais");
    default: return {};
    }
}

// Reorders the rows once; rows set later are not sorted by themselves.
void ImageListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    // The keys are copies, taken for all rows before any row is moved.
    std::vector<QString> keys;
    keys.reserve(rows_.size());
    for (const ImageListRow& row : rows_) {
        keys.push_back(key(row, column));
    }
    const std::vector<int> sorted = sortedOrder(columnType(column), keys, order);

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<ImageListRow> reordered;
    reordered.reserve(rows_.size());
    // The inverse of `sorted`, which lists old rows by new position. For sorted {2, 0, 1} this
    // becomes {1, 2, 0}: old row 0 is now row 1.
    std::vector<int> newRowOf(rows_.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        const auto old = static_cast<size_t>(sorted[i]);
        reordered.push_back(std::move(rows_[old]));
        newRowOf[old] = static_cast<int>(i);
    }
    rows_ = std::move(reordered);
    // Selection and current item follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        after.append(this->index(newRowOf[static_cast<size_t>(index.row())], index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

Qt::ItemFlags ImageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList ImageListModel::mimeTypes() const
{
    return {QString(MimeType)};
}

// Writes the ids as comma-separated decimal text in row order, whatever order the cells were
// selected in. The caller owns the returned object.
QMimeData* ImageListModel::mimeData(const QModelIndexList& indexes) const
{
    std::set<int> rows; // one entry per row, however many of its cells are selected
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.model() == this) {
            rows.insert(index.row());
        }
    }
    QByteArray ids;
    for (const int row : rows) {
        if (!ids.isEmpty()) {
            ids.append(',');
        }
        ids.append(QByteArray::number(rows_[static_cast<size_t>(row)].id));
    }
    auto* mime = new QMimeData;
    mime->setData(QString(MimeType), ids);
    return mime;
}

Qt::DropActions ImageListModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

// Returns a reference into `row`, valid only while that row stays in place. Any column not named
// here yields `numero`, so callers check the range first.
const QString& ImageListModel::key(const ImageListRow& row, int column)
{
    switch (column) {
    case NroDna: return row.numero_img;
    case Fecha: return row.fecha;
    case Pais: return row.pais;
    default: return row.numero;
    }
}

} // namespace tramidoc::ui
