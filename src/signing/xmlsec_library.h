#pragma once

#include <QString>

namespace tramidoc {

// xmlsec1 with its OpenSSL back end, started once per process and shut down at exit.
class XmlSecLibrary {
public:
    // Starts the library on first use; throws Error when it cannot.
    static void ensure();
    // The first xmlsec error reported since the last call, for the person's message.
    static QString takeError();
};

} // namespace tramidoc
