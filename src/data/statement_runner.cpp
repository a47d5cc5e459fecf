/*
 * Runs statements on a query object the caller owns. Both run and opens close it and replace its
 * text, so rows still being read from it are lost.
 */
#include "data/statement_runner.h"

#include "data/imp_query.h"
#include "data/query_reading.h"

#include <exception>

namespace tramidoc::sql {

void run(TImpQuery& cons, const QStringList& lines)
{
    run(cons, lines, {});
}

void run(TImpQuery& cons, const QStringList& lines, const Bindings& values)
{
    cons.Close();
    cons.SQL() = lines;
    cons.setParameters(values);
    cons.ExecSQL();
}

void runIgnoringError(TImpQuery& cons, const QStringList& lines)
{
    try {
        run(cons, lines);
    } catch (const std::exception&) {
        // Leaves the query closed after a refusal; anything not derived from std::exception still
        // passes through.
        cons.Close();
    }
}

bool opens(TImpQuery& cons, const QStringList& lines)
{
    cons.Close();
    cons.SQL() = lines;
    try {
        cons.Open();
    } catch (const std::exception&) {
        cons.Close();
        return false;
    }
    cons.Close();
    return true;
}

qint64 singleInteger(TImpQuery& cons, const QStringList& lines)
{
    return singleInteger(cons, lines, {});
}

qint64 singleInteger(TImpQuery& cons, const QStringList& lines, const Bindings& values)
{
    const std::optional<QueryField> value = oneValue(cons, lines, values);
    // A stored 0 and a missing row both give 0, so callers cannot tell them apart.
    return value ? value->AsInteger() : 0;
}

} // namespace tramidoc::sql
