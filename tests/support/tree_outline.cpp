/*
 * Flattens column 0 of an item model into a list of strings by recursion, so that a whole tree can
 * be compared at once.
 */
#include "support/tree_outline.h"

namespace tramidoc::test {

QStringList outline(const QAbstractItemModel& model, const QModelIndex& parent, int depth)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex child = model.index(r, 0, parent);
        out << QString(depth, QLatin1Char('.')) + child.data().toString();
        out << outline(model, child, depth + 1);
    }
    return out;
}

} // namespace tramidoc::test
