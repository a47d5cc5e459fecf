/*
 * Turns the engine name in the environment into an enum value, and that value into a product name.
 */
#include "support/test_engine.h"

#include <QtGlobal>

namespace tramidoc::test {

Engine testEngine()
{
    const QString name = qEnvironmentVariable("TRAMIDOC_TEST_ENGINE");
    // An empty variable counts as unset; names match exactly, so "SQLite" ends in the qFatal
    // below, which aborts.
    if (name.isEmpty() || name == QLatin1String("sqlite")) {
        return Engine::Sqlite;
    }
    if (name == QLatin1String("postgresql")) {
        return Engine::PostgreSql;
    }
    if (name == QLatin1String("mariadb")) {
        return Engine::MariaDb;
    }
    qFatal("TRAMIDOC_TEST_ENGINE names no engine: %s", qPrintable(name));
}

QString productOf(Engine engine)
{
    switch (engine) {
    case Engine::PostgreSql: return QStringLiteral("POSTGRESQL");
    case Engine::MariaDb: return QStringLiteral("MYSQL");
    case Engine::Sqlite: break;
    }
    return QStringLiteral("SQLITE");
}

} // namespace tramidoc::test
