#pragma once

#include "common/refusal.h"
#include "signing/openssl_handles.h"

#include <QString>

namespace tramidoc {

// What a PKCS#12 file of the personal store holds.
struct Pkcs12Contents {
    X509Ptr certificate;   // the private key's certificate, else the file's first certificate
    EvpPkeyPtr privateKey; // empty when the file has none
    QString friendlyName;
};

// Loads OpenSSL's "default" and "legacy" providers once, so that the RC2-40 files that older
// Windows exports still open.
void ensureCryptoProviders();

// A PKCS#12 file read: refused when it is no PKCS#12 file; Stopped when the person does not give
// its password.
using Pkcs12Reading = Refusable<Stoppable<Pkcs12Contents>>;

// Opens a PKCS#12 file. The empty password is tried silently; otherwise the password is asked
// through the notifier once per run and kept in memory only. Stopped when the person cancels or
// keeps giving a wrong password (each wrong one is reported), and from then on in this run; throws
// Error when the file cannot be read, or is damaged or holds no certificate.
Pkcs12Reading readPkcs12(const QString& path);

// Makes the password known for `from` (asked this run) good for `to` as well, as after a copy.
void sharePkcs12Password(const QString& from, const QString& to);

} // namespace tramidoc
