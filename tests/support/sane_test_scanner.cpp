/*
 * Writes SANE configuration files into one temporary folder and points the environment at it, so
 * that a scan started later loads the chosen backend. Both entry points rewrite the same dll.conf,
 * so the latest call decides which backend is enabled.
 */
#include "support/sane_test_scanner.h"

#include <QFile>
#include <QTemporaryDir>

namespace tramidoc::test {

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0) {
        // qFatal ends the test program, so callers need no error path.
        qFatal("cannot write %s", qPrintable(path));
    }
}

QTemporaryDir& folder()
{
    // Made at the first call and kept until the program exits, so the path stays the same across
    // calls.
    static QTemporaryDir folder;
    return folder;
}

void useFolder()
{
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder().path()));
}

} // namespace

void useSaneTestScanner(const QByteArray& extraConfig)
{
    writeFile(folder().filePath(QStringLiteral("dll.conf")), "test\n");
    // The test backend caps its area at 200 mm unless geometry_max says otherwise.
    writeFile(folder().filePath(QStringLiteral("test.conf")), "number_of_devices 2\n"
                                                              "geometry_max 300.0\n"
                                                              "test-picture \"Grid\"\n" +
                                                                  extraConfig);
    useFolder();
}

void useFaultyScanner(const QByteArray& faults)
{
    writeFile(folder().filePath(QStringLiteral("dll.conf")), "tramitest\n");
    writeFile(folder().filePath(QStringLiteral("tramitest.conf")), faults);
    // SANE's dll loader looks for libsane-tramitest.so.1 on this path before its own folder.
    QByteArray path = TRAMIDOC_SANE_BACKEND_DIR;
    const QByteArray current = qgetenv("LD_LIBRARY_PATH");
    // A repeated call finds the folder already in front and leaves the path alone instead of
    // lengthening it; otherwise the folder goes before the existing entries.
    if (current.startsWith(path)) {
        path = current;
    } else if (!current.isEmpty()) {
        path += ':' + current;
    }
    qputenv("LD_LIBRARY_PATH", path);
    useFolder();
}

} // namespace tramidoc::test
