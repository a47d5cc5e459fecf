#include "intake/intake_folder.h"

#include "common/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tramidoc {

namespace {

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// rename(2) that refuses to replace; false with errno set when it could not rename.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A share without the flag: look, then rename. Only two watchers finishing files of one name
    // into the same folder at the same instant could still meet.
    struct stat there {};
    if (::lstat(to.constData(), &there) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

QString numberedName(const QString& name, int number)
{
    if (number == 1) {
        return name;
    }
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    return QStringLiteral("%1 (%2)%3")
        .arg(base)
        .arg(number)
        .arg(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

} // namespace

IntakeFolder::IntakeFolder(const QString& path) : path_(QDir::cleanPath(path))
{
}

QString IntakeFolder::processed() const
{
    return path_ + QStringLiteral("/procesados");
}

QString IntakeFolder::rejected() const
{
    return path_ + QStringLiteral("/rechazados");
}

QString IntakeFolder::claims() const
{
    return path_ + QStringLiteral("/en_curso");
}

QString IntakeFolder::canonical() const
{
    return QFileInfo(path_).canonicalFilePath();
}

void IntakeFolder::prepare() const
{
    if (!QFileInfo(path_).isDir()) {
        throw Error(QStringLiteral("No existe la carpeta de entrada: ") + path_);
    }
    for (const QString& folder : {processed(), rejected(), claims()}) {
        if (!QDir().mkpath(folder)) {
            throw Error(QStringLiteral("No se pudo crear la carpeta ") + folder);
        }
    }
}

QString moveWithoutReplacing(const QString& from, const QString& folder, const QString& name)
{
    const QByteArray source = QFile::encodeName(from);
    // Enough for a scanner that reuses its few names all day long.
    constexpr int kMostNumbers = 100000;
    for (int number = 1; number <= kMostNumbers; ++number) {
        const QString target = folder + QLatin1Char('/') + numberedName(name, number);
        if (renameNoReplace(source, QFile::encodeName(target))) {
            return target;
        }
        if (errno == ENOENT && !QFileInfo::exists(folder)) {
            throw Error(QStringLiteral("No existe la carpeta ") + folder);
        }
        if (errno == ENOENT) {
            return {};
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw Error(
                QStringLiteral("No se pudo mover %1 a %2: %3").arg(from, folder, systemReason()));
        }
    }
    throw Error(QStringLiteral("No se pudo mover %1 a %2: nombres agotados").arg(from, folder));
}

QString moveWithReason(const QString& from, const QString& folder, const QString& name,
                       const QString& reason)
{
    const QByteArray source = QFile::encodeName(from);
    constexpr int kMostNumbers = 100000;
    for (int number = 1; number <= kMostNumbers; ++number) {
        const QString target = folder + QLatin1Char('/') + numberedName(name, number);
        if (QFileInfo::exists(target)) {
            continue;
        }
        const QString reasonFile = target + QStringLiteral(".txt");
        writeWhole(reasonFile, reason.toUtf8() + '\n');
        if (renameNoReplace(source, QFile::encodeName(target))) {
            return target;
        }
        if (errno == ENOENT) {
            QFile::remove(reasonFile);
            return {};
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw Error(
                QStringLiteral("No se pudo mover %1 a %2: %3").arg(from, folder, systemReason()));
        }
    }
    throw Error(QStringLiteral("No se pudo mover %1 a %2: nombres agotados").arg(from, folder));
}

void writeWhole(const QString& path, const QByteArray& text)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
        !file.flush() || ::fsync(file.handle()) != 0) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(temporary);
        throw Error(QStringLiteral("No se pudo escribir %1: %2").arg(path, reason));
    }
    file.close();
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString reason = systemReason();
        QFile::remove(temporary);
        throw Error(QStringLiteral("No se pudo escribir %1: %2").arg(path, reason));
    }
}

} // namespace tramidoc
