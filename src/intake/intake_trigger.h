#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace tramidoc {

// When the intake folder is due a look: at once when the file system tells of a change (inotify
// on a local disk), and at least every interval, since a network share (SMB, NFS) tells nothing
// of what other machines write to it. After a failed look, not before a pause that grows with
// each failure in a row, whatever the folder tells meanwhile: a lasting fault (the catalogue
// away) is not tried again in a tight loop.
class IntakeTrigger : public QObject {
    Q_OBJECT

public:
    IntakeTrigger(const QString& folder, int intervalSeconds, QObject* parent = nullptr);

    // Asks for a look within `ms` (files settling), unless one is due sooner.
    void soon(int ms);
    // After a failed look: the next one waits 5 s, then twice as long after each further
    // failure, 5 minutes at most. Answers that pause.
    std::chrono::milliseconds failed();
    // After a look that succeeded: a later failure waits the first pause again.
    void succeeded();

    static constexpr std::chrono::milliseconds kFirstPause{std::chrono::seconds(5)};
    static constexpr std::chrono::milliseconds kLongestPause{std::chrono::minutes(5)};

signals:
    void due();

private:
    void changed();
    void fire();
    [[nodiscard]] int heldForMs() const;

    QFileSystemWatcher watcher_;
    QTimer interval_;
    QTimer soon_;
    int failures_ = 0;
    std::chrono::steady_clock::time_point heldUntil_{};
};

} // namespace tramidoc
