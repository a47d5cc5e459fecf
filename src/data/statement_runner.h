#pragma once

#include "data/bindings.h"

#include <QString>
#include <QStringList>

namespace tramidoc {

class TImpQuery;

// The usual ways a statement is run on a query object: closed and cleared first, then the lines
// set and run. Engine errors raise, except where a name says otherwise.
namespace sql {

void run(TImpQuery& cons, const QStringList& lines);
// The same, the statement's markers taking `values` as bound parameters.
void run(TImpQuery& cons, const QStringList& lines, const Bindings& values);
// For statements whose failure is an expected outcome (a column or index already there).
void runIgnoringError(TImpQuery& cons, const QStringList& lines);
// Whether the statement opens; a failure is the answer, not an error (a probe).
bool opens(TImpQuery& cons, const QStringList& lines);
// The first column of the first row as an integer; 0 when there is no row or it is null.
qint64 singleInteger(TImpQuery& cons, const QStringList& lines);
qint64 singleInteger(TImpQuery& cons, const QStringList& lines, const Bindings& values);

} // namespace sql

} // namespace tramidoc
