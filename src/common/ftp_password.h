#pragma once

#include <QString>

// The FTP password, which belongs in the secret store only. One typed into the plain settings,
// or given by the seed INI file while the secret store keeps none, is moved into the secret
// store and blanked in the settings, as the proxy password is.
namespace tramidoc::ftp_password {

// The password to use, after moving a plain one; empty when there is none. When the secret store
// cannot take a plain password, it is used all the same and the reason is told once.
QString current();
// Keeps `password` in the secret store; an empty one is forgotten. Raises Error saying why when
// the store cannot take it.
void store(const QString& password);

} // namespace tramidoc::ftp_password
