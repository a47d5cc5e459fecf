/*
 * Keeps its own copy of the submission rows and presents it as a flat table with a check box in
 * the document type column. Ticks enter through setData() and stay here until the dialog reads
 * them back; outcomes enter through showOutcome() while a batch runs. During that time
 * setTicksLocked() keeps the ticks as they were when the batch started.
 */
#include "ui/submission/submission_list_model.h"

#include "ui/shared/icon_lists.h"

#include <utility>

namespace tramidoc::ui {

SubmissionListModel::SubmissionListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void SubmissionListModel::setRows(std::vector<SubmissionRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void SubmissionListModel::showOutcome(int row, const SubmissionRow& outcome)
{
    // A row outside the list is ignored, so the indexing below stays within bounds.
    if (row < 0 || row >= rowCount()) {
        return;
    }
    SubmissionRow& line = rows_[static_cast<std::size_t>(row)];
    // Only the outcome's fields are copied; the tick and the descriptive columns keep what the
    // list already shows.
    line.status = outcome.status;
    line.accepted = outcome.accepted;
    line.sent = outcome.sent;
    emit dataChanged(index(row, Status), index(row, Status), {Qt::DisplayRole});
}

void SubmissionListModel::setTicksLocked(bool locked)
{
    if (locked == ticksLocked_) {
        return;
    }
    ticksLocked_ = locked;
    // With no rows the last index would be row -1, which is not a valid range to announce.
    if (!rows_.empty()) {
        // No roles are named, which means all of them: the views must ask again for the flags, and
        // not just for the text.
        emit dataChanged(index(0, TipoDocumento), index(rowCount() - 1, TipoDocumento));
    }
}

int SubmissionListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children; answering the row count there would
    // make a tree view see rows nested in rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SubmissionListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SubmissionListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const SubmissionRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case TipoDocumento: return row.documentType;
        case Numero: return row.number;
        case Pais: return row.country;
        case Status:
            // Until the batch tells its own outcome, the status says nobody has looked at it.
            if (row.status.isEmpty() && row.porRevisar) {
                return QStringLiteral("Por revisar");
            }
            return row.status;
        default: return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == TipoDocumento) {
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        }
        // An empty value means no check box at all, whereas Qt::Unchecked would draw an empty one
        // in every column.
        return {};
    // Answered for any column, so the caller can use whichever index of the row it holds.
    case IdRole: return row.id;
    case Qt::DecorationRole:
        // Depends on porRevisar alone, so the icon remains after an outcome has replaced the "Por
        // revisar" text.
        if (row.porRevisar && index.column() == Numero) {
            return reviewIcon();
        }
        return {};
    default: return {};
    }
}

bool SubmissionListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The lock is checked here as well as in flags(), since setData() can be called without going
    // through a view.
    if (role != Qt::CheckStateRole || index.column() != TipoDocumento || ticksLocked_ ||
        !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    // Anything other than Qt::Checked, a partial check included, clears the tick.
    rows_[static_cast<std::size_t>(index.row())].ticked =
        value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant SubmissionListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case TipoDocumento: return QStringLiteral("Tipo Documento");
    case Numero: return QStringLiteral("Numero");
    case Pais: return QStringLiteral("Pais");
    case Status: return QStringLiteral("Status");
    default: return {};
    }
}

Qt::ItemFlags SubmissionListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == TipoDocumento && !ticksLocked_) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

} // namespace tramidoc::ui
