#pragma once

#include "catalogue/folders.h"

#include <QAbstractItemModel>

#include <vector>

namespace tramidoc::ui {

// The folder tree under its root "Docs DNA", as the catalogue orders it.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum class NodeKind { Root, System, User };
    Q_ENUM(NodeKind)
    static constexpr int IdRole = Qt::UserRole;
    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int PictureRole = Qt::UserRole + 2;

    explicit FolderTreeModel(TCarpetasScann& carpetas, QObject* parent = nullptr);

    // Reads the whole tree again; on an error the model keeps the tree it had.
    void reload();
    [[nodiscard]] QModelIndex rootIndex() const;
    [[nodiscard]] const TReg_Nodo& nodo(const QModelIndex& index) const;
    // The node of that folder, invalid when the tree has none.
    [[nodiscard]] QModelIndex indexOf(int id) const;

    // In-place changes after a folder command, so that the other nodes keep their expansion and
    // selection: a new folder goes last under its parent, as the command adds it.
    QModelIndex addFolder(const QModelIndex& parent, const TReg_Nodo& nodo, const QString& nombre);
    void renameFolder(const QModelIndex& index, const QString& nombre);
    // Takes out a folder without sub-folders.
    void removeFolder(const QModelIndex& index);

    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] Qt::DropActions supportedDragActions() const override;

private:
    struct Node {
        FolderTreeRow folder;
        size_t parent = 0;
        int row = 0;
        std::vector<size_t> children;
    };

    [[nodiscard]] static std::vector<Node> build(const std::vector<FolderTreeRow>& rows);
    [[nodiscard]] const Node& node(const QModelIndex& index) const;
    [[nodiscard]] size_t nodeNumber(const QModelIndex& index) const;

    TCarpetasScann& carpetas_;
    std::vector<Node> nodes_; // nodes_[0] is the root; removed nodes stay, unreachable
};

} // namespace tramidoc::ui
