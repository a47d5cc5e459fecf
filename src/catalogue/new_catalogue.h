#pragma once

#include <QString>

namespace tramidoc {

class DBConn;

// The five system folders every catalogue holds, by their fixed ids.
enum class SystemFolder {
    Pendientes = 1,
    Enviadas = 2,
    Rechazadas = 3,
    Numeradas = 4,
    Busqueda = 5
};

// Whether the database already holds a catalogue (its SCAN0001 table answers).
bool catalogueExists(DBConn& db);

// Creates the complete catalogue, at the last upgrade level, with the five system folders and a
// configuration row whose image store is the directory `imageDirectory`. Runs in one transaction.
void createCatalogue(DBConn& db, const QString& imageDirectory);

} // namespace tramidoc
