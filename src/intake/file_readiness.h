#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>

namespace tramidoc {

// What one look at a waiting file found.
struct FileState {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    friend bool operator==(const FileState&, const FileState&) = default;
};

// Tells when a waiting file is complete: the same size, time and inode for the whole settling
// wait (a network scanner or a share gives no other sign that it has finished writing) and, on
// a local file system, no process holding it open for writing.
class FileReadiness {
public:
    explicit FileReadiness(std::chrono::milliseconds settle) : settle_(settle) {}

    // Records a look; true when the file has settled and no writer holds it.
    bool ready(const QString& path, const FileState& state);
    // Forgets the files not in `present` (gone since, or taken).
    void keepOnly(const QSet<QString>& present);
    // Whether some file seen is still settling, so that another look is due soon.
    [[nodiscard]] bool settling() const { return !seen_.isEmpty(); }
    [[nodiscard]] std::chrono::milliseconds settle() const { return settle_; }

private:
    struct Sighting {
        FileState state;
        std::chrono::steady_clock::time_point since;
    };

    std::chrono::milliseconds settle_;
    QHash<QString, Sighting> seen_;
};

// Whether some process of this machine has the file open for writing, asked through a read
// lease, which the kernel grants only when there is none; where a lease cannot be had (a file
// of another owner) through the open files /proc shows. A writer on another machine of a
// network share shows in neither: the settling wait is then the only guard.
bool heldByWriter(const QString& path);

} // namespace tramidoc
