#include "intake/file_readiness.h"

#include "common/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tramidoc {

bool FileReadiness::ready(const QString& path, const FileState& state)
{
    const auto now = std::chrono::steady_clock::now();
    auto found = seen_.find(path);
    if (found == seen_.end() || !(found->state == state)) {
        seen_.insert(path, {state, now});
        return false;
    }
    if (now - found->since < settle_) {
        return false;
    }
    if (heldByWriter(path)) {
        found->since = now; // a writer that pauses: wait again once it lets go
        return false;
    }
    return true;
}

void FileReadiness::keepOnly(const QSet<QString>& present)
{
    for (auto it = seen_.begin(); it != seen_.end();) {
        it = present.contains(it.key()) ? std::next(it) : seen_.erase(it);
    }
}

namespace {

// Whether a process this one may look into has `path` open for writing, by its open files under
// /proc: the answer where a lease cannot be asked for (a file of another owner).
bool writerInProc(const QString& path)
{
    const QByteArray target = fileNameBytes(QFileInfo(path).absoluteFilePath());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.isEmpty() || !pid.at(0).isDigit()) {
            continue;
        }
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char link[PATH_MAX];
            const ssize_t length =
                ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link);
            if (length <= 0 || QByteArray(link, length) != target) {
                continue;
            }
            QFile info(proc.filePath(pid + QStringLiteral("/fdinfo/") + fd));
            if (!info.open(QIODevice::ReadOnly)) {
                continue;
            }
            for (const QByteArray& line : info.readAll().split('\n')) {
                if (line.startsWith("flags:")) {
                    bool ok = false;
                    const int flags = line.mid(6).trimmed().toInt(&ok, 8);
                    if (ok && (flags & O_ACCMODE) != O_RDONLY) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

} // namespace

bool heldByWriter(const QString& path)
{
    const int fd =
        ::open(fileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // With no owner set for the lease's signal, a writer arriving meanwhile breaks it without
    // signalling this process; the lease is let go at once anyway.
    const bool granted = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    const int refusal = granted ? 0 : errno;
    if (granted) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    ::close(fd);
    if (refusal == EAGAIN || refusal == EBUSY) {
        return true;
    }
    return refusal != 0 && writerInProc(path);
}

} // namespace tramidoc
