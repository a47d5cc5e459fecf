/*
 * Runs a callback and rethrows an Error from it with the database's name and location in front:
 * the path if there is one, else the alias. Other exception types pass unchanged.
 */
#include "session/database_naming.h"

#include "common/error.h"
#include "data/db_conn.h"

namespace tramidoc {

void onDatabase(const QString& name, const DBConn& db, const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        const QString where = db.Path().isEmpty() ? QStringLiteral("ODBC: ") + db.Alias()
                                                  : QStringLiteral("ADO Database: ") + db.Path();
        throw Error(QStringLiteral("No se pudo abrir la base de datos de %1\r%2\r%3")
                        .arg(name, where, e.message()));
    }
}

} // namespace tramidoc
