/*
 * Resolves a file argument to the bytes it was given as, checks that it is a regular file and
 * reads it whole. keepArgumentBytes must run first: existingFile searches that saved list for the
 * argument's original bytes, and readWhole then opens the file by them.
 */
#include "ctl/local_file.h"

#include "common/error.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tramidoc::ctl {

namespace {

QList<QByteArray>& argumentBytes()
{
    static QList<QByteArray> bytes;
    return bytes;
}

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

} // namespace

void keepArgumentBytes(int argc, const char* const* argv)
{
    argumentBytes().clear();
    for (int i = 0; i < argc; ++i) {
        argumentBytes().append(QByteArray(argv[i]));
    }
}

bool LocalFile::reachableByText() const
{
    // True when encoding the decoded text gives back the same bytes, so nothing was lost in
    // decoding.
    return QFile::encodeName(shown) == path;
}

LocalFile existingFile(const QString& argument)
{
    LocalFile file{argument, QFile::encodeName(argument)};
    // Decoding is lossy for bytes that are not valid text: the argument that decodes to this
    // text is the name the person gave.
    for (const QByteArray& bytes : argumentBytes()) {
        // Without a match the path stays the encoded form of the text.
        if (QFile::decodeName(bytes) == argument) {
            file.path = bytes;
            break;
        }
    }
    // stat follows links, so a link to a regular file passes and a directory does not.
    struct stat info {};
    if (::stat(file.path.constData(), &info) != 0) {
        throw Error(QStringLiteral("No se encuentra el archivo ") + argument);
    }
    if (!S_ISREG(info.st_mode)) {
        throw Error(QStringLiteral("El archivo %1 no es un archivo común").arg(argument));
    }
    return file;
}

QByteArray readWhole(const LocalFile& file)
{
    const int fd = ::open(file.path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Error(QStringLiteral("No se pudo abrir archivo \"") + file.shown +
                    QStringLiteral("\": ") + systemError(errno));
    }
    QFile input;
    // Once QFile has opened the descriptor it closes it, also on the throw below; when opening
    // fails it is closed here by hand.
    if (!input.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("No se pudo abrir archivo \"") + file.shown +
                    QStringLiteral("\": ") + input.errorString());
    }
    QByteArray data = input.readAll();
    // readAll returns what it got before a failure, so the error is checked before the data is
    // used.
    if (input.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("No se pudo leer el archivo \"") + file.shown +
                    QStringLiteral("\": ") + input.errorString());
    }
    return data;
}

} // namespace tramidoc::ctl
