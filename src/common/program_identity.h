#pragma once

#include <QString>

namespace tramidoc {

// What the program knows of itself: the executable's name and path, its version and word size.
namespace program {

// The executable's file name ("tramidoc"). The command-line companion names itself after the
// desktop program so that both share one set of settings.
QString executableFileName();
QString executableFilePath();
void setExecutableFileName(const QString& name);

// $XDG_DATA_HOME/tramidoc: the folder the launcher starts the programs in, where their own files
// (the seed INI file among them) live, whatever folder a command was started from.
QString workingFolder();

// "1.0.0.0": the four-part version the build sets.
QString versionText();
// "64" on x86_64: the build's word size.
QString wordSize();

} // namespace program

// The version's first `parts` parts (1 to 4) joined by "."; empty when parts is 0 or less.
QString doy_version(int parts);

} // namespace tramidoc
