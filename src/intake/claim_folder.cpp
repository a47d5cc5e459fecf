/*
 * Claims intake files by renaming them into a folder of this process and recovers those that dead
 * watchers left behind. The beat file ties this together: beat() creates the folder and dates it,
 * abandoned() compares that date with the beats of other claims, and takeBackAbandoned() pulls
 * their files in through take(). beat() has to run before files are taken, since nothing else here
 * creates the folder.
 */
#include "intake/claim_folder.h"

#include "common/error.h"
#include "common/file_names.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <utility>

namespace tramidoc {

namespace {

const QString kBeat = QStringLiteral("latido");

std::optional<std::chrono::nanoseconds> modified(const QString& path)
{
    struct stat info {};
    if (::lstat(fileNameBytes(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(info.st_mtim.tv_sec) +
           std::chrono::nanoseconds(info.st_mtim.tv_nsec);
}

// Signal 0 delivers nothing and only tests for the process. EPERM means it exists under another
// user, so only ESRCH counts as gone. The pid > 0 test keeps out 0, which unparsable text yields
// and which kill() would apply to the caller's process group.
bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

ClaimFolder::ClaimFolder(IntakeFolder folder)
    : folder_(std::move(folder)), host_(QSysInfo::machineHostName())
{
    path_ = folder_.claims() + QLatin1Char('/') + host_ + QLatin1Char('-') +
            QString::number(::getpid()) + QLatin1Char('-') +
            QString::number(QRandomGenerator::system()->generate(), 16);
}

void ClaimFolder::beat()
{
    if (!QDir().mkpath(path_)) {
        throw Error(QStringLiteral("No se pudo crear la carpeta ") + path_);
    }
    const QByteArray text = host_.toUtf8() + '\n' + QByteArray::number(::getpid()) + '\n';
    writeWhole(path_ + QLatin1Char('/') + kBeat, text);
}

QString ClaimFolder::take(const QString& waiting)
{
    return moveWithoutReplacing(waiting, path_, QFileInfo(waiting).fileName());
}

QStringList ClaimFolder::held() const
{
    QStringList files;
    for (const QString& name : entriesIn(path_)) {
        if (name != kBeat && !name.endsWith(QLatin1String(".tmp"))) {
            files << path_ + QLatin1Char('/') + name;
        }
    }
    return files;
}

bool ClaimFolder::abandoned(const QString& claim, std::chrono::seconds abandonAfter) const
{
    const QString beatFile = claim + QLatin1Char('/') + kBeat;
    QFile beat(beatFile);
    if (beat.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = beat.readAll().split('\n');
        // beat() writes the host and then the process number, a line each; the number means
        // something only on the same host.
        if (lines.size() >= 2 && QString::fromUtf8(lines.at(0)) == host_ &&
            processGone(lines.at(1).toLongLong())) {
            return true;
        }
    }
    const auto mine = modified(path_ + QLatin1Char('/') + kBeat);
    // A claim that died before its first beat is dated by its folder.
    const auto theirs = modified(beat.exists() ? beatFile : claim);
    // Without a beat of its own this watcher judges no claim by age. With a limit of 90 s, a beat
    // 120 s older than ours is abandoned, one exactly 90 s older is not.
    return mine && theirs && *mine - *theirs > abandonAfter;
}

QStringList ClaimFolder::takeBackAbandoned(std::chrono::seconds abandonAfter)
{
    QStringList taken;
    const QDir claims(folder_.claims());
    for (const QString& name : claims.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString claim = claims.filePath(name);
        if (claim == path_ || !abandoned(claim, abandonAfter)) {
            continue;
        }
        for (const QString& file : entriesIn(claim)) {
            if (file == kBeat || file.endsWith(QLatin1String(".tmp"))) {
                continue;
            }
            const QString moved = take(claim + QLatin1Char('/') + file);
            // An empty path means another watcher won this file, so it is not ours to report.
            if (!moved.isEmpty()) {
                taken << moved;
            }
        }
        // Another watcher may be taking the same claim back: whatever it still holds stays
        // until one of them empties it.
        for (const QString& file : entriesIn(claim)) {
            if (file == kBeat || file.endsWith(QLatin1String(".tmp"))) {
                ::unlink(fileNameBytes(claim + QLatin1Char('/') + file).constData());
            }
        }
        QDir().rmdir(claim);
    }
    return taken;
}

void ClaimFolder::release()
{
    // While files remain the beat stays too, so it ages and another watcher can take them back.
    // Otherwise the beat goes first, because rmdir needs an empty folder.
    if (held().isEmpty()) {
        QFile::remove(path_ + QLatin1Char('/') + kBeat);
        QDir().rmdir(path_);
    }
}

} // namespace tramidoc
