#pragma once

#include "catalogue/folder_contents.h"
#include "ui/images/column_sort.h"

#include <QAbstractTableModel>

#include <vector>

namespace tramidoc::ui {

// The rows of a folder's or a search's image list, with their columns and sorting rules.
class ImageListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Numero, NroDna, Fecha, Pais, ColumnCount };
    // The folder list reads "Fecha" as a date and aligns "Nro DNA" right; the search list does
    // neither.
    enum class Kind { Folder, Search };
    static constexpr int IdRole = Qt::UserRole;
    // Whether the row's document was filed with nobody looking.
    static constexpr int ReviewRole = Qt::UserRole + 1;
    // What a drag of rows carries: their ids, in list order, separated by commas.
    static constexpr QLatin1StringView MimeType{"application/x-tramidoc-image-ids"};

    explicit ImageListModel(Kind kind, QObject* parent = nullptr);

    void setRows(std::vector<ImageListRow> rows);
    [[nodiscard]] const std::vector<ImageListRow>& rows() const { return rows_; }
    // Takes the rows of those images out of the list, keeping the others where they are.
    void removeIds(const std::vector<qint64>& ids);
    [[nodiscard]] ColumnType columnType(int column) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] Qt::DropActions supportedDragActions() const override;

private:
    [[nodiscard]] static const QString& key(const ImageListRow& row, int column);

    Kind kind_;
    std::vector<ImageListRow> rows_;
};

} // namespace tramidoc::ui
