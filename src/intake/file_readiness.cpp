#include "intake/file_readiness.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

bool heldByWriter(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // With no owner set for the lease's signal, a writer arriving meanwhile breaks it without
    // signalling this process; the lease is let go at once anyway.
    const bool granted = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    const bool writer = !granted && (errno == EAGAIN || errno == EBUSY);
    if (granted) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    ::close(fd);
    return writer;
}

} // namespace tramidoc
