#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

namespace tramidoc {

// When the intake folder is due a look: at once when the file system tells of a change (inotify
// on a local disk), and at least every interval, since a network share (SMB, NFS) tells nothing
// of what other machines write to it.
class IntakeTrigger : public QObject {
    Q_OBJECT

public:
    IntakeTrigger(const QString& folder, int intervalSeconds, QObject* parent = nullptr);

    // Asks for a look within `ms` (files settling), unless one is due sooner.
    void soon(int ms);

signals:
    void due();

private:
    void changed();

    QFileSystemWatcher watcher_;
    QTimer interval_;
    QTimer soon_;
};

} // namespace tramidoc
