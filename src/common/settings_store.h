#pragma once

#include <QString>

#include <optional>

namespace tramidoc {

// Named settings by section and key, kept in the per-user store and seeded once from an INI file
// (in the program's working folder, else in /etc) while the stored value is empty. An empty
// `archivo` means the program's own settings. The writers raise Error when the store cannot be
// written; a store that cannot be read is told once and reads as empty.
QString leo_ini(const QString& archivo, const QString& seccion, const QString& clave);
void salvo_ini(const QString& archivo, const QString& seccion, const QString& clave,
               const QString& valor);

// The values under the program's own key.
void registro_version();
void salvo_registro(const QString& nombre, const QString& valor);
QString leo_registro(const QString& nombre);
qint64 leo_registro_entero(const QString& nombre);
void writeRegistryInteger(const QString& name, qint64 value);
bool es_desarrollo();

// From 20 December to 6 January, by the process clock.
bool es_temporada_fiestas();

// "/etc": where an INI file is looked for when the working folder has none.
QString doy_directorio_windows();
// TMPDIR, else TEMP; empty when neither is set.
QString doy_directorio_temp();

namespace settings {
// The INI file that `leo_ini` would read for `archivo`; empty when there is none.
QString iniFilePath(const QString& archivo);
// The program's INI file's value for the key, read without copying it into the store; nullopt
// when there is none or it is empty.
std::optional<QString> seedValue(const QString& seccion, const QString& clave);
// "Software\Norvalia\<name>" as each routine names the program.
QString programKey();
QString iniKey(const QString& archivo, const QString& seccion);
} // namespace settings

} // namespace tramidoc
