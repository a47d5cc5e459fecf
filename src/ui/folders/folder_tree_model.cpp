#include "ui/folders/folder_tree_model.h"

#include <algorithm>

namespace tramidoc::ui {

namespace {

constexpr int kRootPicture = 7;

} // namespace

FolderTreeModel::FolderTreeModel(TCarpetasScann& carpetas, QObject* parent)
    : QAbstractItemModel(parent), carpetas_(carpetas), nodes_(build({}))
{
}

void FolderTreeModel::reload()
{
    // Read before resetting, so a failing read leaves the shown tree whole.
    std::vector<Node> nodes = build(carpetas_.arbol());
    beginResetModel();
    nodes_ = std::move(nodes);
    endResetModel();
}

std::vector<FolderTreeModel::Node> FolderTreeModel::build(const std::vector<FolderTreeRow>& rows)
{
    std::vector<Node> nodes;
    nodes.reserve(rows.size() + 1);
    Node root;
    root.folder.nodo = TReg_Nodo{0, true, QStringLiteral("Carpetas del Sistema")};
    root.folder.nombre = QStringLiteral("Docs DNA");
    root.folder.icono = kRootPicture;
    nodes.push_back(std::move(root));

    // The rows come depth first, so a row's parent is the last row seen one level up.
    std::vector<size_t> ancestors{0};
    for (const FolderTreeRow& folder : rows) {
        const auto level = static_cast<size_t>(std::max(folder.nivel, 1));
        if (level > ancestors.size()) {
            continue; // no parent was listed before it
        }
        ancestors.resize(level);
        const size_t parent = ancestors.back();
        Node& parentNode = nodes[parent];
        Node child{folder, parent, static_cast<int>(parentNode.children.size()), {}};
        parentNode.children.push_back(nodes.size());
        ancestors.push_back(nodes.size());
        nodes.push_back(std::move(child));
    }
    return nodes;
}

const FolderTreeModel::Node& FolderTreeModel::node(const QModelIndex& index) const
{
    return nodes_[static_cast<size_t>(index.internalId())];
}

QModelIndex FolderTreeModel::rootIndex() const
{
    return createIndex(0, 0, quintptr{0});
}

const TReg_Nodo& FolderTreeModel::nodo(const QModelIndex& index) const
{
    return node(index.isValid() ? index : rootIndex()).folder.nodo;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) {
        return {};
    }
    if (!parent.isValid()) {
        return rootIndex();
    }
    return createIndex(row, column, node(parent).children[static_cast<size_t>(row)]);
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0) {
        return {};
    }
    const size_t parent = node(child).parent;
    return createIndex(nodes_[parent].row, 0, parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return 1;
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(node(parent).children.size());
}

int FolderTreeModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const FolderTreeRow& folder = node(index).folder;
    switch (role) {
    case Qt::DisplayRole: return folder.nombre;
    case Qt::ToolTipRole: return folder.nodo.hint;
    case IdRole: return folder.nodo.id;
    case KindRole:
        if (index.internalId() == 0) {
            return QVariant::fromValue(NodeKind::Root);
        }
        return QVariant::fromValue(folder.nodo.sistema ? NodeKind::System : NodeKind::User);
    case PictureRole: return folder.icono;
    default: return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace tramidoc::ui
