#pragma once

#include "customs/submission_batch.h"

#include <QAbstractTableModel>

#include <vector>

namespace tramidoc::ui {

// The rows of the submission list: tickable pending images with their status.
class SubmissionListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TipoDocumento, Numero, Pais, Status, ColumnCount };
    static constexpr int IdRole = Qt::UserRole;

    explicit SubmissionListModel(QObject* parent = nullptr);

    void setRows(std::vector<SubmissionRow> rows);
    [[nodiscard]] const std::vector<SubmissionRow>& rows() const { return rows_; }
    // Shows what the batch made of a row; its tick stays as the person left it.
    void showOutcome(int row, const SubmissionRow& outcome);
    // While a batch runs the ticks are what it is sending, so they cannot change.
    void setTicksLocked(bool locked);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<SubmissionRow> rows_;
    bool ticksLocked_ = false;
};

} // namespace tramidoc::ui
