#pragma once

#include <QString>

#include <functional>

namespace tramidoc {

class DBConn;

// Runs `run`, naming the database in the error it raises: the engine's text alone (a missing
// table) does not say which of the two databases needs mending. `name` is "Imagenes" or
// "Aduana".
void onDatabase(const QString& name, const DBConn& db, const std::function<void()>& run);

} // namespace tramidoc
