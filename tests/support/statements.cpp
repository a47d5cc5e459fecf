/*
 * Each helper runs one statement through a query of its own, so no SQL text carries over to the
 * next call.
 */
#include "support/statements.h"

#include "data/db_conn.h"
#include "data/imp_query.h"

#include <exception>

namespace tramidoc::test {

void exec(DBConn& db, const QString& statement, bool stamped)
{
    TImpQuery q(db);
    q.setValidarUpdate(stamped);
    q.SQL() << statement;
    q.ExecSQL();
}

QString scalar(DBConn& db, const QString& statement)
{
    TImpQuery q(db);
    q.SQL() << statement;
    q.Open();
    // A row holding only blanks gives an empty text, which stays distinct from no row.
    return q.Eof() ? QStringLiteral("<none>") : q.Fields(0).AsString().trimmed();
}

bool opens(DBConn& db, const QString& statement)
{
    TImpQuery q(db);
    q.SQL() << statement;
    try {
        q.Open();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace tramidoc::test
