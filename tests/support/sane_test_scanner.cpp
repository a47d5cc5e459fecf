/*
 * Writes a SANE configuration of two files into a temporary folder and then points the process at
 * it through an environment variable.
 */
#include "support/sane_test_scanner.h"

#include <QFile>
#include <QTemporaryDir>

namespace tramidoc::test {

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // qFatal aborts the run, so callers have no result to check; Truncate drops what an earlier,
    // longer configuration left.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

} // namespace

void useSaneTestScanner(const QByteArray& extraConfig)
{
    static QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("dll.conf")), "test\n");
    // The test backend caps its area at 200 mm unless geometry_max says otherwise.
    writeFile(folder.filePath(QStringLiteral("test.conf")), "number_of_devices 2\n"
                                                            "geometry_max 300.0\n"
                                                            "test-picture \"Grid\"\n" +
                                                                extraConfig);
    // Set last, so that the folder already holds both files when SANE first reads it.
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()));
}

} // namespace tramidoc::test
