#include "data/engine_connection.h"

#include "common/error.h"
#include "common/formats.h"

namespace tramidoc::sql {

void EngineConnection::executeInBlocks(const QString& statement, const BoundValues& values,
                                       Result& rows, const std::function<void()>& read)
{
    rows = execute(statement, values);
    read();
}

void EngineConnection::settle(const std::function<void()>& settings)
{
    try {
        settings();
    } catch (const Error&) {
        close();
        throw;
    }
}

void EngineConnection::setUpSqlite()
{
    execute(QStringLiteral("PRAGMA busy_timeout = ") + formats::integer(qint64{lockWait_} * 1000));
    // Readers never hold up the writer nor wait for it. A file that cannot switch (read only, or
    // opened by an engine without it) keeps its journal.
    try {
        execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (const Error&) {
    }
}

} // namespace tramidoc::sql
