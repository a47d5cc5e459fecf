/*
 * Reads a JSON object from a file and replaces the file as a whole when it changes. Reading tells
 * three cases apart: nothing there, a usable object, and a problem that must stop any writing. An
 * update checks the file, prepares the folder, takes the lock, reads again, applies the change and
 * hands the bytes to the atomic writer. Reading takes no lock, because the rename shows a reader
 * either the old file or the new one.
 */
#include "common/private_json_file.h"

#include "common/error.h"
#include "common/notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tramidoc {

namespace {

// How long an update waits for another program's lock before it gives up with an Error.
constexpr int kLockTimeoutMs = 5000;

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

QString notWritten(const QString& path, const QString& why)
{
    return QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, why);
}

// Qt's texts for these are English.
QString parseProblem(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("objeto sin cerrar");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("falta un signo de dos puntos");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("lista sin cerrar");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("falta una coma");
    case QJsonParseError::IllegalValue: return QStringLiteral("valor no válido");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("termina dentro de un número");
    case QJsonParseError::IllegalNumber: return QStringLiteral("número no válido");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("secuencia de escape no válida");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("texto UTF-8 no válido");
    case QJsonParseError::UnterminatedString: return QStringLiteral("texto sin cerrar");
    case QJsonParseError::MissingObject: return QStringLiteral("falta un objeto");
    case QJsonParseError::DeepNesting: return QStringLiteral("anidamiento demasiado profundo");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("documento demasiado grande");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("datos sobrantes al final");
    case QJsonParseError::NoError: break;
    }
    return QStringLiteral("error de sintaxis");
}

// Writes a temporary file beside the target and renames it over the target. Being in the same
// folder keeps both on one file system, which rename needs. Any failure leaves the target as it
// was and removes the temporary file.
void writeAtomically(const QString& path, const QByteArray& data)
{
    // mkstemp replaces the six X in this buffer with the name it chose, so the buffer must be
    // writable and is used again for the rename and the unlink.
    QByteArray name = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(name.data()); // created 0600
    bool ok = fd >= 0;
    // errno is copied at each failure, since the later close and unlink may overwrite it before
    // the message is built.
    int failure = ok ? 0 : errno;
    qsizetype written = 0;
    // A write may take fewer bytes than asked: with 10 bytes and a first write of 4, the next one
    // starts at offset 4 and asks for 6.
    while (ok && written < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk instead of
            // looping forever.
            failure = n < 0 ? errno : ENOSPC;
            ok = false;
        }
        written += n > 0 ? n : 0;
    }
    if (fd >= 0) {
        // The data must reach the disk before the rename, or a crash could leave the final name on
        // an empty or partial file.
        if (ok && ::fsync(fd) != 0) {
            failure = errno;
            ok = false;
        }
        ::close(fd);
    }
    if (ok && ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        failure = errno;
        ok = false;
    }
    if (!ok && fd >= 0) {
        ::unlink(name.constData());
    }
    if (!ok) {
        throw Error(notWritten(path, systemError(failure)));
    }
}

} // namespace

PrivateJsonFile::Content PrivateJsonFile::read() const
{
    Content content;
    QFile file(path_);
    if (!file.exists()) {
        return content;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        content.problem = QStringLiteral("No se puede leer el archivo %1: %2. Se deja sin cambios.")
                              .arg(path_, file.errorString());
        return content;
    }
    const QByteArray data = file.readAll();
    // readAll returns what it got before an error, so without this check a partial file would be
    // reported as damaged JSON, or taken as blank.
    if (file.error() != QFileDevice::NoError) {
        content.problem = QStringLiteral("No se puede leer el archivo %1: %2. Se deja sin cambios.")
                              .arg(path_, file.errorString());
        return content;
    }
    // An empty file holds nothing that writing could lose.
    if (data.trimmed().isEmpty()) {
        return content;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
    if (parse.error != QJsonParseError::NoError) {
        content.problem =
            QStringLiteral("El archivo %1 está dañado (%2 en el carácter %3). Se deja sin cambios.")
                .arg(path_, parseProblem(parse.error))
                .arg(parse.offset);
        return content;
    }
    // Valid JSON may still be a list, such as [1, 2]; taking it as an empty object would let the
    // next update replace it.
    if (!doc.isObject()) {
        content.problem =
            QStringLiteral("El archivo %1 está dañado (no contiene un objeto JSON). Se deja sin "
                           "cambios.")
                .arg(path_);
        return content;
    }
    content.object = doc.object();
    return content;
}

// For callers that can go on without the data: a problem becomes a message and an empty object.
// Code that must tell an unusable file from an empty one calls read().
QJsonObject PrivateJsonFile::load() const
{
    Content content = read();
    if (!content.problem.isEmpty()) {
        errorOnce(content.problem);
    }
    return content.object;
}

void PrivateJsonFile::update(const std::function<void(QJsonObject&)>& change) const
{
    // Checked before anything is touched, the folder's mode included.
    if (Content before = read(); !before.problem.isEmpty()) {
        throw Error(before.problem);
    }
    const QString dir = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(dir)) {
        throw Error(notWritten(path_, QStringLiteral("no se pudo crear la carpeta ") + dir));
    }
    // Applied to a folder that already existed as well, so other files kept in it are closed to
    // other users too.
    if (::chmod(QFile::encodeName(dir).constData(), S_IRWXU) != 0) {
        throw Error(notWritten(path_, systemError(errno)));
    }
    // A separate file is locked because the rename replaces the JSON file itself, and a lock tied
    // to the old one would not hold back a program opening the new one.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs)) {
        throw Error(
            notWritten(path_, lock.error() == QLockFile::LockFailedError
                                  ? QStringLiteral("otro programa lo tiene bloqueado")
                                  : QStringLiteral("no se pudo crear su archivo de bloqueo")));
    }
    // Read again under the lock: another program may have written since the first check, and its
    // change would be lost if the earlier content were used.
    Content current = read();
    if (!current.problem.isEmpty()) {
        throw Error(current.problem);
    }
    // An exception thrown by the change leaves the file untouched, since nothing has been written
    // yet.
    change(current.object);
    QByteArray data = QJsonDocument(current.object).toJson(QJsonDocument::Indented);
    // Set before the write so that the bytes are wiped when writeAtomically raises as well.
    const auto wipe = qScopeGuard([&data] { data.fill('\0'); });
    writeAtomically(path_, data);
}

} // namespace tramidoc
