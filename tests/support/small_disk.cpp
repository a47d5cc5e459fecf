/*
 * Mounts a size-limited tmpfs on a folder, fills it on request and unmounts it on destruction; an
 * object exists only after a successful mount, so the destructor has one to undo.
 */
#include "support/small_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tramidoc::test {

std::unique_ptr<SmallDisk> SmallDisk::mount(const QString& folder, qint64 bytes)
{
    QDir().mkpath(folder);
    // For 1 MiB this reads "size=1048576,mode=0777"; the mode lets accounts other than root write
    // there.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tramidoc-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        return nullptr;
    }
    return std::unique_ptr<SmallDisk>(new SmallDisk(folder));
}

SmallDisk::~SmallDisk()
{
    ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallDisk::fill() const
{
    const QByteArray path = QFile::encodeName(folder_ + QStringLiteral("/relleno"));
    // Appending lets a second call go on after the first one's bytes.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        return;
    }
    const QByteArray block(4096, 'x');
    // Whole blocks, then what is left of the last one.
    while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {
    }
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}

} // namespace tramidoc::test
