#pragma once

#include <QString>

#include <openssl/x509.h>

namespace tramidoc {

// A distinguished name written as text: "/" before each attribute, its short name (or dotted
// identifier), "=" and its value, in the certificate's order.
QString distinguishedNameText(const X509_NAME* name);

// The value of the first attribute `nid` of the name; empty when absent.
QString nameAttribute(const X509_NAME* name, int nid);

// The name text turned around: leading "/" dropped, split at "/" outside double quotes (quotes
// dropped), pieces joined in reverse order with ",". "/C=UY/O=X/CN=Y" gives "CN=Y,O=X,C=UY".
QString reverseCommaForm(const QString& nameText);

} // namespace tramidoc
