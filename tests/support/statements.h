#pragma once

#include <QString>

namespace tramidoc {
class DBConn;
}

namespace tramidoc::test {

// Statements a test runs on a connection outside the code it tests, to set a case up or read
// back what was stored. Each raises Error as the data layer does.

// Runs `statement`; `stamped` stamps the table it changed, as the program's own updates do.
void exec(DBConn& db, const QString& statement, bool stamped = false);
// The first column of the first row as text, without the blanks a fixed-width column pads it
// with; "<none>" without a row.
[[nodiscard]] QString scalar(DBConn& db, const QString& statement);
// Whether `statement` opens: its table and columns are there.
[[nodiscard]] bool opens(DBConn& db, const QString& statement);

} // namespace tramidoc::test
