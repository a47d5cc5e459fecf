#pragma once

#include "data/bindings.h"
#include "data/query_field.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tramidoc {

class TImpQuery;

// Reading a statement's result in one call: the query is closed, given the lines (and the values
// of their markers, bound), opened, read and closed again, also when reading raises, so no result
// stays open behind the caller.
namespace sql {

using RowReader = std::function<void(const TImpQuery& row)>;
using ColumnReader = std::function<void(const std::vector<FieldDef>& columns)>;

// The first column of the first row; nothing when no row came back.
std::optional<QueryField> oneValue(TImpQuery& cons, const QStringList& lines,
                                   const Bindings& values = {});
// Reads the first row only; false when there is none.
bool firstRow(TImpQuery& cons, const QStringList& lines, const RowReader& read);
bool firstRow(TImpQuery& cons, const QStringList& lines, const Bindings& values,
              const RowReader& read);
// Reads every row in order; the number of rows.
qint64 eachRow(TImpQuery& cons, const QStringList& lines, const RowReader& read);
qint64 eachRow(TImpQuery& cons, const QStringList& lines, const Bindings& values,
               const RowReader& read);
// The same, after reading the result's columns, which a result without rows has as well.
qint64 eachRow(TImpQuery& cons, const QStringList& lines, const ColumnReader& columns,
               const RowReader& read);
qint64 eachRow(TImpQuery& cons, const QStringList& lines, const Bindings& values,
               const ColumnReader& columns, const RowReader& read);

// The same, holding a block of rows at a time rather than the whole result: for long results
// read straight into the caller's own form. `read` must not change the tables read.
qint64 eachRowInBlocks(TImpQuery& cons, const QStringList& lines, const ColumnReader& columns,
                       const RowReader& read);
qint64 eachRowInBlocks(TImpQuery& cons, const QStringList& lines, const Bindings& values,
                       const ColumnReader& columns, const RowReader& read);

} // namespace sql

} // namespace tramidoc
