#pragma once

#include <QAbstractItemModel>
#include <QStringList>

namespace tramidoc::test {

// Every node of a tree model depth first, each name after one dot per level below the top.
QStringList outline(const QAbstractItemModel& model, const QModelIndex& parent = {}, int depth = 0);

} // namespace tramidoc::test
