#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace tramidoc {

// A JSON file only its owner may read (0600 in a 0700 folder), changed whole under a lock file
// and written to a temporary file renamed over it, so that two programs writing at once never
// tear it nor lose each other's change. A file that is there but cannot be read or parsed is
// never written over: it may hold the only copy of the person's settings.
class PrivateJsonFile {
public:
    explicit PrivateJsonFile(QString path) : path_(std::move(path)) {}

    // What the file holds: its object (empty when the file is missing), or why it cannot be used.
    struct Content {
        QJsonObject object;
        QString problem; // names the file; empty when the object can be used
    };
    [[nodiscard]] Content read() const;

    // The file's object; empty when it is missing or unusable. An unusable file is told once per
    // process through the notifier.
    [[nodiscard]] QJsonObject load() const;
    // Applies `change` to the current content and writes it back; raises Error, naming the file
    // and why, when the file is unusable or could not be written (nothing changed then). The
    // written bytes are wiped from memory afterwards.
    void update(const std::function<void(QJsonObject&)>& change) const;

    [[nodiscard]] const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace tramidoc
