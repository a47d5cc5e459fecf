#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tramidoc {

// The working folder of the program: $XDG_DATA_HOME/tramidoc.
QString defaultWorkingFolder();

// What setting up the embedded default did, line by line, for the person who ran it.
struct EmbeddedDefaultReport {
    QStringList lines;
};

// Creates in `folder` the SQLite catalogue (tramidoc.db, images kept in `imagenes/`) and the
// SQLite customs reference database (aduana.db), and registers them as the user's data
// sources "DBSCAN" and "ADUANA". What exists already is left as it is, so running it again
// changes nothing.
EmbeddedDefaultReport setUpEmbeddedDefault(const QString& folder);

// The import rules of a new installation: black and white at 200 dpi where unset and, where no
// import rule was ever set, the pages straightened, blank ones taken out and cleaned up.
void setNewImportRules(EmbeddedDefaultReport& report);

// When `alias` is the default catalogue data source "DBSCAN" and no ODBC list names it, sets up
// the embedded default in the working folder with the import rules of a new installation, as
// `tramidocctl init` does, telling `status` first, and answers true; otherwise changes nothing.
bool setUpWhereNoCatalogue(const QString& alias,
                           const std::function<void(const QString&)>& status = {});

// Creates the catalogue in the data source `alias` (a shared server) when it holds none, its
// image store the folder `imageDirectory`; a catalogue that exists is left as it is.
EmbeddedDefaultReport setUpSharedCatalogue(const QString& alias, const QString& imageDirectory);

} // namespace tramidoc
