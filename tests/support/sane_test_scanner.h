#pragma once

#include <QByteArray>

namespace tramidoc::test {

// Points SANE at a private configuration that enables only its `test` backend (off in the
// system's dll.conf), with an area large enough for A4 and a grid picture; `extraConfig` adds
// lines to its test.conf (later lines win), for example a status for sane_read to return.
//
// SANE keeps the configuration folder it first saw for the whole process, so there is one
// folder per process and each call rewrites its files; the backend rereads them at every scan.
// The folder is made in the temporary folder of the first call: make that call before any
// environment that lasts one test only.
void useSaneTestScanner(const QByteArray& extraConfig = {});

} // namespace tramidoc::test
