#pragma once

#include "support/isolated_environment.h"

#include <QByteArray>

namespace tramidoc::test {

// Points SANE at a private configuration that enables only its `test` backend (off in the
// system's dll.conf), with an area large enough for A4 and a grid picture; `extraConfig` adds
// lines to its test.conf (for example a status for sane_read to return).
void useSaneTestScanner(IsolatedEnvironment& environment, const QByteArray& extraConfig = {});

} // namespace tramidoc::test
