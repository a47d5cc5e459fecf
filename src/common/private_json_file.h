#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace tramidoc {

// A JSON file only its owner may read (0600 in a 0700 folder), changed whole under a lock file
// and written to a temporary file renamed over it, so that two programs writing at once never
// tear it nor lose each other's change.
class PrivateJsonFile {
public:
    explicit PrivateJsonFile(QString path) : path_(std::move(path)) {}

    // The file's object; empty when it is missing or unreadable.
    [[nodiscard]] QJsonObject load() const;
    // Applies `change` to the current content and writes it back; false when the file could not
    // be written (nothing changed then). The written bytes are wiped from memory afterwards.
    bool update(const std::function<void(QJsonObject&)>& change) const;

    [[nodiscard]] const QString& path() const { return path_; }

private:
    QString path_;
};

} // namespace tramidoc
