#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tramidoc {

// The intake folder's layout: the files waiting in it, `procesados/` and `rechazados/` beside
// them, and under `en_curso/` one claim folder per watcher.
class IntakeFolder {
public:
    explicit IntakeFolder(const QString& path);

    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] QString processed() const;
    [[nodiscard]] QString rejected() const;
    [[nodiscard]] QString claims() const;
    // The folder's own path with its links resolved, empty when it does not exist.
    [[nodiscard]] QString canonical() const;
    // Makes the three folders beside the waiting files; raises Error naming what failed.
    void prepare() const;

private:
    QString path_;
};

// The names of the entries of `folder` (not "." and ".."), in name order, as fileNameFromBytes
// holds them: a name that is not UTF-8 is listed too, and its path reaches the same file.
[[nodiscard]] QStringList entriesIn(const QString& folder);
// Whether `path` names anything, a link included (not followed).
[[nodiscard]] bool pathExists(const QString& path);

// Moves `from` into `folder` under `name`, or under "name (2).ext", "name (3).ext", ... when
// the name is taken: a move never replaces a file. Answers the path it landed at, empty when
// `from` is gone (another watcher moved it first); raises Error on any other failure.
QString moveWithoutReplacing(const QString& from, const QString& folder, const QString& name);

// Moves a refused file into `folder` beside a text file of its name plus ".txt" holding
// `reason`, the reason written first so that the file is never there without it; where that
// name would be too long for the file system, the reason's name is the file's shortened. Answers
// the file's new path, empty when `from` is gone.
QString moveWithReason(const QString& from, const QString& folder, const QString& name,
                       const QString& reason);

// Writes `text` to `path` whole or not at all (a temporary beside it, then renamed over it).
void writeWhole(const QString& path, const QByteArray& text);

} // namespace tramidoc
