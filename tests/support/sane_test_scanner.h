#pragma once

#include <QByteArray>

namespace tramidoc::test {

// Points SANE at a private configuration that enables only its `test` backend (off in the
// system's dll.conf), with an area large enough for A4 and a grid picture; `extraConfig` adds
// lines to its test.conf (later lines win), for example a status for sane_read to return.
//
// The scans run in the scanning helper, which reads SANE_CONFIG_DIR when it starts: there is one
// folder per process, each call rewriting its files. The folder is made in the temporary folder
// of the first call: make that call before any environment that lasts one test only.
void useSaneTestScanner(const QByteArray& extraConfig = {});

// The same folder enabling only the suites' faulty scanner "tramitest:0" (a feeder of 20 A4
// pages, each page's number in the first byte of its lines), its faults set by `faults`, lines
// of its tramitest.conf such as "hang-read 2" (tests/support/sane_backend).
void useFaultyScanner(const QByteArray& faults = {});

} // namespace tramidoc::test
