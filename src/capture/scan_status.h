#pragma once

#include <QString>

namespace tramidoc {

// What a SANE status means, in the words shown after "No se pudo escanear con ...: "; `opening`:
// the status answered the opening of the scanner, where an invalid argument is an unknown name.
QString scanStatusText(int status, bool opening = false);

} // namespace tramidoc
