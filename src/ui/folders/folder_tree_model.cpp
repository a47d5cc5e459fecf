/*
 * Keeps the folder tree as one flat vector in which a node's position doubles as the internal id
 * of its QModelIndex, with the root at position 0. A reload turns the depth-first rows into nodes
 * linked by position, and the Qt overrides answer from those links. Between reloads, new folders
 * are appended and removed ones are only unlinked, so positions, and the ids inside live indexes,
 * stay valid until the whole vector is replaced.
 */
#include "ui/folders/folder_tree_model.h"

#include "ui/shared/icon_lists.h"

#include <algorithm>

namespace tramidoc::ui {

namespace {

constexpr int kRootPicture = 7;

} // namespace

// Starts with the root alone; the catalogue is not read before the first reload().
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
        // A level below 1 counts as 1, so such a row hangs directly under the root.
        const auto level = static_cast<size_t>(std::max(folder.nivel, 1));
        // A skipped row is not entered in `ancestors`, so deeper rows right after it are skipped
        // too.
        if (level > ancestors.size()) {
            continue; // no parent was listed before it
        }
        // Cutting the list to `level` entries drops finished branches and leaves the parent last.
        // For levels 1, 2, 2, 1 the nodes 1 to 4 get the parents 0, 1, 1, 0.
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

// An invalid index maps to the root, which lets addFolder take it as a parent. Callers for which
// that would be wrong test isValid() themselves.
size_t FolderTreeModel::nodeNumber(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<size_t>(index.internalId()) : 0;
}

QModelIndex FolderTreeModel::indexOf(int id) const
{
    // Walk from the root, so removed nodes are never found.
    std::vector<size_t> pending{0};
    while (!pending.empty()) {
        const size_t number = pending.back();
        pending.pop_back();
        const Node& current = nodes_[number];
        if (current.folder.nodo.id == id) {
            return createIndex(current.row, 0, number);
        }
        pending.insert(pending.end(), current.children.begin(), current.children.end());
    }
    return {};
}

// An invalid `parent` adds the folder under the root. Nodes are addressed by position throughout,
// because the push_back may move the vector and leave references dangling.
QModelIndex FolderTreeModel::addFolder(const QModelIndex& parent, const TReg_Nodo& nodo,
                                       const QString& nombre)
{
    const size_t parentNumber = nodeNumber(parent);
    const int row = static_cast<int>(nodes_[parentNumber].children.size());
    Node child;
    child.folder.nodo = nodo;
    child.folder.padre = nodes_[parentNumber].folder.nodo.id;
    child.folder.nivel = nodes_[parentNumber].folder.nivel + 1;
    child.folder.nombre = nombre;
    child.parent = parentNumber;
    child.row = row;
    // The parent index is rebuilt from the stored numbers, so views get the root's real index even
    // when `parent` was invalid.
    beginInsertRows(createIndex(nodes_[parentNumber].row, 0, parentNumber), row, row);
    nodes_[parentNumber].children.push_back(nodes_.size());
    nodes_.push_back(std::move(child));
    endInsertRows();
    return createIndex(row, 0, nodes_.size() - 1);
}

void FolderTreeModel::renameFolder(const QModelIndex& index, const QString& nombre)
{
    if (!index.isValid()) {
        return;
    }
    nodes_[nodeNumber(index)].folder.nombre = nombre;
    emit dataChanged(index, index, {Qt::DisplayRole});
}

void FolderTreeModel::removeFolder(const QModelIndex& index)
{
    const size_t number = nodeNumber(index);
    // The root and folders that still have children are left alone; unlinking such a folder would
    // cut off its whole branch.
    if (!index.isValid() || number == 0 || !nodes_[number].children.empty()) {
        return;
    }
    const size_t parentNumber = nodes_[number].parent;
    const int row = nodes_[number].row;
    beginRemoveRows(index.parent(), row, row);
    std::vector<size_t>& siblings = nodes_[parentNumber].children;
    // Only the link goes. Erasing the node itself would shift the positions that other nodes and
    // live indexes refer to.
    siblings.erase(siblings.begin() + row);
    // Later siblings move up one: with row 1 of four gone, the former rows 2 and 3 become 1 and 2.
    // parent() and indexOf() build indexes from this number.
    for (size_t i = static_cast<size_t>(row); i < siblings.size(); ++i) {
        nodes_[siblings[i]].row = static_cast<int>(i);
    }
    endRemoveRows();
}

QModelIndex FolderTreeModel::rootIndex() const
{
    return createIndex(0, 0, quintptr{0});
}

// Falls back to the root's record for an invalid index. The reference points into nodes_, so it
// must not be kept across addFolder() or reload().
const TReg_Nodo& FolderTreeModel::nodo(const QModelIndex& index) const
{
    return node(index.isValid() ? index : rootIndex()).folder.nodo;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent)) {
        return {};
    }
    // The root is the single top-level item; hasIndex() has already limited the row to 0.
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
    case Qt::DecorationRole: return treePicture(folder.icono);
    case IdRole: return folder.nodo.id;
    case KindRole:
        // The root is told by its position before the `sistema` flag is looked at, so it is Root
        // whatever that flag holds.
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
    // Dragging a node is allowed: dropped on a folder it files the list's selected rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

Qt::DropActions FolderTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

} // namespace tramidoc::ui
