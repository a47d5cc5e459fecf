#pragma once

#include "data/db_conn.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tramidoc {

// What the command line of the programs selects.
struct StartupSwitches {
    QString catalogueAlias = QStringLiteral("DBSCAN");
    QString customsAlias = QStringLiteral("ADUANA");
    bool eliminar = false; // show "Eliminar Imagen en Servidor"
};

// Reads "/ALIAS=", "/ADUANA=" and "/ELIMINAR" (or the same words after "--"), upper-cased,
// comparing the part before "="; the first empty argument ends the reading. `arguments`
// excludes the program's own name.
StartupSwitches readStartSwitches(const QStringList& arguments);

// The record every connection of the run is opened from; it keeps what earlier connections
// set (Path above all).
TDBParameters& ParametrosBase();

// The two connections of the run; a connection that could not be opened is left closed, and
// the ones after it absent.
struct StartupConnections {
    std::unique_ptr<DBConn> BaseImagenes;
    std::unique_ptr<DBConn> BaseAduana;
    // Whether every connection asked for is open.
    [[nodiscard]] bool connected() const
    {
        return BaseImagenes && BaseImagenes->IsConnected() &&
               (!BaseAduana || BaseAduana->IsConnected());
    }
};

// Opens the catalogue and then, unless `customs` is off, the customs database with its fallbacks
// ("ADUANA" or the switch, "DNA", the file dna.mdb of the working folder). A failure is told
// through mensaje_error; the caller then ends the program.
StartupConnections connectDatabases(const StartupSwitches& switches, bool customs = true);

} // namespace tramidoc
