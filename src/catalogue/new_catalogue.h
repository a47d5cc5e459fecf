#pragma once

#include "catalogue/system_folders.h"

#include <QString>

namespace tramidoc {

class DBConn;

// Whether the database already holds a catalogue (its SCAN0001 table answers).
bool catalogueExists(DBConn& db);

// Creates the complete catalogue, at the last upgrade level, with the five system folders and a
// configuration row whose image store is the directory `imageDirectory`. Runs in one transaction.
void createCatalogue(DBConn& db, const QString& imageDirectory);

} // namespace tramidoc
