/*
 * Writes straight to the descriptor, past any buffer of the file object, then syncs.
 */
#include "common/file_writing.h"

#include <unistd.h>

#include <cerrno>

namespace tramidoc {

int writeWhole(QFileDevice& file, const QByteArray& data)
{
    const int fd = file.handle();
    qsizetype done = 0;
    while (done < data.size()) {
        // A write may take only part of the data; the next starts where it stopped.
        const ssize_t written =
            ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (written < 0) {
            // A signal interrupted the call before anything was written.
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += written;
    }
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

} // namespace tramidoc
