#pragma once

#include "data/query_field.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace tramidoc {

class TImpQuery;

// Reading a statement's result in one call: the query is closed, given the lines, opened, read
// and closed again, also when reading raises, so no result stays open behind the caller.
namespace sql {

using RowReader = std::function<void(const TImpQuery& row)>;

// The first column of the first row; nothing when no row came back.
std::optional<QueryField> oneValue(TImpQuery& cons, const QStringList& lines);
// Reads the first row only; false when there is none.
bool firstRow(TImpQuery& cons, const QStringList& lines, const RowReader& read);
// Reads every row in order; the number of rows.
qint64 eachRow(TImpQuery& cons, const QStringList& lines, const RowReader& read);

} // namespace sql

} // namespace tramidoc
