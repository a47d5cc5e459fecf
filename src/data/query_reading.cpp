/*
 * Runs a query from loading its text to closing it, passing rows to the caller's functions. The
 * shorter overloads fill in empty bindings or an empty column reader and forward to the fullest
 * one, which does the work. Reading row by row relies on a guard object for closing, whereas
 * reading in blocks hands a callback to the query and loops inside it.
 */
#include "data/query_reading.h"

#include "data/imp_query.h"

namespace tramidoc::sql {

namespace {

// Closes the query however the reading ends.
class OpenResult {
public:
    OpenResult(TImpQuery& cons, const QStringList& lines, const Bindings& values) : cons_(cons)
    {
        cons_.Close();
        cons_.SQL() = lines;
        cons_.setParameters(values);
        cons_.Open();
    }
    ~OpenResult() { cons_.Close(); }
    Q_DISABLE_COPY_MOVE(OpenResult)

private:
    TImpQuery& cons_;
};

} // namespace

std::optional<QueryField> oneValue(TImpQuery& cons, const QStringList& lines,
                                   const Bindings& values)
{
    // The guard needs its name: an unnamed temporary would be destroyed at the end of this
    // statement, closing the query before the read.
    const OpenResult open(cons, lines, values);
    if (cons.Eof()) {
        return std::nullopt;
    }
    // The field is built before the guard's destructor closes the query, so it does not depend on
    // the open result.
    return cons.Fields(0);
}

bool firstRow(TImpQuery& cons, const QStringList& lines, const RowReader& read)
{
    return firstRow(cons, lines, {}, read);
}

bool firstRow(TImpQuery& cons, const QStringList& lines, const Bindings& values,
              const RowReader& read)
{
    const OpenResult open(cons, lines, values);
    if (cons.Eof()) {
        return false;
    }
    read(cons);
    return true;
}

qint64 eachRow(TImpQuery& cons, const QStringList& lines, const RowReader& read)
{
    return eachRow(cons, lines, Bindings{}, ColumnReader{}, read);
}

qint64 eachRow(TImpQuery& cons, const QStringList& lines, const Bindings& values,
               const RowReader& read)
{
    return eachRow(cons, lines, values, ColumnReader{}, read);
}

qint64 eachRow(TImpQuery& cons, const QStringList& lines, const ColumnReader& columns,
               const RowReader& read)
{
    return eachRow(cons, lines, Bindings{}, columns, read);
}

qint64 eachRow(TImpQuery& cons, const QStringList& lines, const Bindings& values,
               const ColumnReader& columns, const RowReader& read)
{
    const OpenResult open(cons, lines, values);
    // An empty std::function raises when called, and the overloads without a column reader pass
    // one.
    if (columns) {
        columns(cons.FieldDefs());
    }
    qint64 rows = 0;
    for (; !cons.Eof(); cons.Next()) {
        read(cons);
        ++rows;
    }
    return rows;
}

qint64 eachRowInBlocks(TImpQuery& cons, const QStringList& lines, const ColumnReader& columns,
                       const RowReader& read)
{
    return eachRowInBlocks(cons, lines, {}, columns, read);
}

qint64 eachRowInBlocks(TImpQuery& cons, const QStringList& lines, const Bindings& values,
                       const ColumnReader& columns, const RowReader& read)
{
    cons.Close();
    cons.SQL() = lines;
    cons.setParameters(values);
    // Both variables live outside the callback because it may run once per block: the count adds
    // up, so blocks of 256, 256 and 10 rows give 522, and the columns are described only the first
    // time.
    qint64 rows = 0;
    bool described = false;
    cons.openInBlocks([&] {
        if (!described && columns) {
            columns(cons.FieldDefs());
        }
        described = true;
        // Each call must use up the rows it is shown, since the callback is the only place they
        // are read.
        for (; !cons.Eof(); cons.Next()) {
            read(cons);
            ++rows;
        }
    });
    return rows;
}

} // namespace tramidoc::sql
