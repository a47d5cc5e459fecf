#include "data/transactions.h"

#include "data/db_conn.h"

#include <exception>

namespace tramidoc {

void inTransaction(DBConn& db, const std::function<void()>& work)
{
    if (db.inTransaction()) {
        work();
        return;
    }
    db.BeginTransaction();
    try {
        work();
        db.EndTransaction();
    } catch (...) {
        try {
            db.RollbackTransaction();
        } catch (const std::exception&) {
            // The failure of the work is the one to report.
        }
        throw;
    }
}

} // namespace tramidoc
