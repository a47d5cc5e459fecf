#pragma once

#include <QString>

#include <optional>

// Secrets by (service, name): the system keyring when a Secret Service answers on the session
// bus, else a file of the user's own ($XDG_CONFIG_HOME/Norvalia/secretos.json, 0600 in a 0700
// folder). Secrets are never written to the settings file nor to any log. A file that cannot be
// read or parsed is told once, reads as empty and is never written over.
namespace tramidoc::secret_store {

// Raises Error (naming the file, or the keyring) when neither the keyring nor the file took it.
void store(const QString& service, const QString& name, const QString& secret);
// nullopt when no secret is kept under that name.
std::optional<QString> lookup(const QString& service, const QString& name);
// Raises Error (naming the file, or the keyring) when something may still be kept under that name.
void remove(const QString& service, const QString& name);

// Where the fallback file lives.
QString filePath();
// Whether a Secret Service answers now.
bool keyringAvailable();

} // namespace tramidoc::secret_store
