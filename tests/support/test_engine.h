#pragma once

#include <QString>

namespace tramidoc::test {

// The database engine a suite runs on: CTest registers a suite once per engine and names it in
// TRAMIDOC_TEST_ENGINE ("sqlite", "postgresql" or "mariadb"); SQLite when the variable is unset.
enum class Engine { Sqlite, PostgreSql, MariaDb };

// Stops the suite on a name it does not know, as every case would run on the wrong engine.
[[nodiscard]] Engine testEngine();

// The product a connection to `engine` reports: "SQLITE", "POSTGRESQL" or "MYSQL".
[[nodiscard]] QString productOf(Engine engine);

} // namespace tramidoc::test
