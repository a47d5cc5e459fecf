/*
 * Names the folders around the waiting one and moves files into them by rename, so that a file's
 * bytes are not copied. Both moves try numbered names in turn until one is free, and read the
 * errno left by renameNoReplace to tell a taken name from a vanished file or a real failure. A
 * refused file takes the longer path: writeWhole puts its reason in place first, then the file
 * follows. prepare() has to succeed before the moves, which do not create their target folder.
 */
#include "intake/intake_folder.h"

#include "common/error.h"
#include "common/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace tramidoc {

namespace {

// Describes errno as it stands, so it belongs right after the failed call.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// rename(2) that refuses to replace; false with errno set when it could not rename.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    // The flag makes the check and the rename one step in the kernel, so no other process can take
    // the name in between.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EINVAL means the file system does not take the flag, ENOSYS that the kernel lacks the call.
    // Other errors, EEXIST among them, are real answers and go to the caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A share without the flag: look, then rename. Only two watchers finishing files of one name
    // into the same folder at the same instant could still meet.
    struct stat there {};
    // lstat does not follow links, so a dangling link also counts as a taken name. EEXIST is set
    // by hand so that callers see the same answer as with the flag.
    if (::lstat(to.constData(), &there) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// The longest name a file system takes, in bytes.
constexpr qsizetype kLongestName = NAME_MAX;
// What writeWhole adds to a reason file's name while it writes it.
constexpr qsizetype kReasonEnding = 8; // ".txt.tmp"

// `base` cut, whole characters only, so that `rest` fits after it within `bytes`.
QString fitted(const QString& base, const QString& rest, qsizetype bytes)
{
    QString cut = base;
    const qsizetype restBytes = fileNameBytes(rest).size();
    // The limit is in encoded bytes, not characters, so the name is measured again after each cut.
    // A surrogate pair goes as one, since half of it is no character.
    while (!cut.isEmpty() && fileNameBytes(cut).size() + restBytes > bytes) {
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() &&
                         cut.at(cut.size() - 2).isHighSurrogate()
                     ? 2
                     : 1);
    }
    return cut + rest;
}

// "name (n).ext", its base shortened when the whole would not fit in `bytes`.
QString numberedName(const QString& name, int number, qsizetype bytes = kLongestName)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // Only the last suffix stays behind the number: "acta.tar.gz" with number 2 gives "acta.tar
    // (2).gz", and "acta" gives "acta (2)".
    const QString base = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    const QString rest = (number == 1 ? QString() : QStringLiteral(" (%1)").arg(number)) +
                         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    if (number == 1 && fileNameBytes(name).size() <= bytes) {
        return name;
    }
    return fitted(base, rest, bytes);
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
    // The waiting folder itself is not created: a mistyped path ends in an error here, not in a
    // new empty folder.
    if (!QFileInfo(path_).isDir()) {
        throw Error(QStringLiteral("No existe la carpeta de entrada: ") + path_);
    }
    for (const QString& folder : {processed(), rejected(), claims()}) {
        // mkpath also succeeds when the folder is already there, so prepare() can run again.
        if (!QDir().mkpath(folder)) {
            throw Error(QStringLiteral("No se pudo crear la carpeta ") + shownFileName(folder));
        }
    }
}

QStringList entriesIn(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(fileNameBytes(folder).constData());
    // A folder that cannot be opened gives the same empty list as one with nothing in it.
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.append(fileNameFromBytes(name));
        }
    }
    ::closedir(dir);
    // readdir has no fixed order. The sort compares character codes, so "10.pdf" comes before
    // "2.pdf".
    std::sort(names.begin(), names.end());
    return names;
}

bool pathExists(const QString& path)
{
    struct stat info {};
    return ::lstat(fileNameBytes(path).constData(), &info) == 0;
}

QString moveWithoutReplacing(const QString& from, const QString& folder, const QString& name)
{
    const QByteArray source = fileNameBytes(from);
    // Enough for a scanner that reuses its few names all day long.
    constexpr int kMostNumbers = 100000;
    for (int number = 1; number <= kMostNumbers; ++number) {
        const QString target = folder + QLatin1Char('/') + numberedName(name, number);
        if (renameNoReplace(source, fileNameBytes(target))) {
            return target;
        }
        // ENOENT fits both a vanished source and a missing target folder; looking at the folder
        // tells them apart, and only the second is an error.
        if (errno == ENOENT && !pathExists(folder)) {
            throw Error(QStringLiteral("No existe la carpeta ") + folder);
        }
        if (errno == ENOENT) {
            return {};
        }
        // EEXIST and ENOTEMPTY mean the name is taken, so the loop goes on to the next number.
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw Error(QStringLiteral("No se pudo mover %1 a %2: %3")
                            .arg(shownFileName(from), shownFileName(folder), systemReason()));
        }
    }
    throw Error(QStringLiteral("No se pudo mover %1 a %2: nombres agotados")
                    .arg(shownFileName(from), shownFileName(folder)));
}

QString moveWithReason(const QString& from, const QString& folder, const QString& name,
                       const QString& reason)
{
    const QByteArray source = fileNameBytes(from);
    constexpr int kMostNumbers = 100000;
    for (int number = 1; number <= kMostNumbers; ++number) {
        const QString fileName = numberedName(name, number);
        const QString target = folder + QLatin1Char('/') + fileName;
        // "a.pdf" gets "a.pdf.txt". The file's name is held to NAME_MAX less 8 bytes, so that even
        // the temporary ending in ".txt.tmp" fits.
        const QString reasonFile = folder + QLatin1Char('/') +
                                   numberedName(fileName, 1, kLongestName - kReasonEnding) +
                                   QStringLiteral(".txt");
        // Both names must be free, because writeWhole replaces whatever stands at its path and
        // would overwrite the reason of an earlier file.
        if (pathExists(target) || pathExists(reasonFile)) {
            continue;
        }
        writeWhole(reasonFile, reason.toUtf8() + '\n');
        if (renameNoReplace(source, fileNameBytes(target))) {
            return target;
        }
        // unlink may change errno, and the tests below need the error of the rename.
        const int renameError = errno;
        ::unlink(fileNameBytes(reasonFile).constData());
        errno = renameError;
        if (errno == ENOENT) {
            return {};
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw Error(QStringLiteral("No se pudo mover %1 a %2: %3")
                            .arg(shownFileName(from), shownFileName(folder), systemReason()));
        }
    }
    throw Error(QStringLiteral("No se pudo mover %1 a %2: nombres agotados")
                    .arg(shownFileName(from), shownFileName(folder)));
}

void writeWhole(const QString& path, const QByteArray& text)
{
    // In the same folder as the target, so that the final rename stays within one file system.
    const QByteArray temporary = fileNameBytes(path + QStringLiteral(".tmp"));
    // O_TRUNC empties a temporary left by an interrupted write; O_NOFOLLOW makes the open fail if
    // a link stands at that name.
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw Error(
            QStringLiteral("No se pudo escribir %1: %2").arg(shownFileName(path), systemReason()));
    }
    QFile file;
    // flush hands QFile's buffer to the system and fsync sends it to the disk, both before the
    // rename; otherwise a power cut could leave the final name on an incomplete file.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) ||
        file.write(text) != text.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        // Taken before close(), which clears the file's error.
        const QString reason = file.errorString();
        file.close();
        ::unlink(temporary.constData());
        throw Error(QStringLiteral("No se pudo escribir %1: %2").arg(shownFileName(path), reason));
    }
    file.close();
    if (::rename(temporary.constData(), fileNameBytes(path).constData()) != 0) {
        // Taken before unlink, which may change errno.
        const QString reason = systemReason();
        ::unlink(temporary.constData());
        throw Error(QStringLiteral("No se pudo escribir %1: %2").arg(shownFileName(path), reason));
    }
}

} // namespace tramidoc
