#pragma once

#include "intake/intake_folder.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace tramidoc {

// One watcher's claim folder under `en_curso/`: the files it has taken and not yet finished,
// and its beat, a small file whose time tells the other watchers that it is alive. A file is
// claimed by renaming it in, which only one watcher can do.
class ClaimFolder {
public:
    // A name of its own: host, process and a random part, so that a reused process number
    // never adopts a dead watcher's claim unseen.
    explicit ClaimFolder(IntakeFolder folder);

    [[nodiscard]] const QString& path() const { return path_; }
    // Makes the folder when needed and renews the beat; raises Error when it cannot.
    void beat();
    // Renames a waiting file in; the path it has now, empty when another watcher took it first.
    QString take(const QString& waiting);
    // The files held, in name order.
    [[nodiscard]] QStringList held() const;
    // Moves the files of abandoned claims into this one and removes those claims: a watcher of
    // this host whose process is gone at once, any other whose beat is `abandonAfter` older
    // than this one's (both times are the file server's, so the hosts' clocks do not matter).
    // Answers the files taken.
    QStringList takeBackAbandoned(std::chrono::seconds abandonAfter);
    // Removes the folder when it holds nothing but the beat (a watcher's clean end).
    void release();

private:
    [[nodiscard]] bool abandoned(const QString& claim, std::chrono::seconds abandonAfter) const;

    IntakeFolder folder_;
    QString path_;
    QString host_;
};

} // namespace tramidoc
