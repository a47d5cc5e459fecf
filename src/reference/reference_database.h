#pragma once

#include <QString>

namespace tramidoc {

class DBConn;

// Whether the database already holds the customs reference tables.
bool referenceDatabaseExists(DBConn& db);

// Creates the customs reference tables (countries, document types for both channels, identity
// document types) and fills them with the data that ships with the program. One transaction.
void createReferenceDatabase(DBConn& db);

} // namespace tramidoc
