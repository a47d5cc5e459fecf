#include "data/engine_connection.h"

namespace tramidoc::sql {

void EngineConnection::executeInBlocks(const QString& statement, Result& rows,
                                       const std::function<void()>& read)
{
    rows = execute(statement);
    read();
}

} // namespace tramidoc::sql
