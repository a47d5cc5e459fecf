#pragma once

#include <QString>
#include <Qt>

#include <vector>

namespace tramidoc::ui {

// How a list column's texts compare when its header is clicked.
enum class ColumnType { Text, Number, Date };

// Whether `a` sorts before `b` in ascending order. Text compares ordinally; a number ignores every
// "," and reads "." as the decimal point; a date reads dd/MM/yyyy. A number or date that does not
// read sorts before every one that does.
[[nodiscard]] bool sortsBefore(ColumnType type, const QString& a, const QString& b);

// The positions of `keys` in sorted order; equal keys keep their former order.
[[nodiscard]] std::vector<int> sortedOrder(ColumnType type, const std::vector<QString>& keys,
                                           Qt::SortOrder order);

} // namespace tramidoc::ui
