#pragma once

#include <QByteArray>
#include <QString>

namespace tramidoc::test {

// A PKCS#12 file without password holding a fresh key and a self-signed certificate named
// `commonName`, valid from yesterday for a year: a declarant's signing identity.
QByteArray signingIdentity(const QString& commonName);

} // namespace tramidoc::test
