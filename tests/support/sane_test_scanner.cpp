#include "support/sane_test_scanner.h"

#include <QFile>

namespace tramidoc::test {

void useSaneTestScanner(IsolatedEnvironment& environment, const QByteArray& extraConfig)
{
    environment.writeFile(QStringLiteral("sane/dll.conf"), "test\n");
    // The test backend caps its area at 200 mm unless geometry_max says otherwise.
    environment.writeFile(QStringLiteral("sane/test.conf"),
                          "number_of_devices 2\n"
                          "geometry_max 300.0\n"
                          "test-picture \"Grid\"\n" +
                              extraConfig);
    environment.setVariable("SANE_CONFIG_DIR",
                            QFile::encodeName(environment.path(QStringLiteral("sane"))));
}

} // namespace tramidoc::test
