#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tramidoc {

// A ZIP archive built in memory, as the relay upload carries it: deflated entries, each marked
// with the DOS archive attribute and stamped with the moment given.
class MemoryZip {
public:
    void add(const QString& name, const QByteArray& content);
    // The archive's bytes; raises `Error` when the archive cannot be written.
    [[nodiscard]] QByteArray build(const QDateTime& moment) const;

    // One entry of an archive; nullopt when the archive cannot be read or has no such entry.
    static std::optional<QByteArray> extract(const QByteArray& zip, const QString& name);

private:
    std::vector<std::pair<QString, QByteArray>> entries_;
};

} // namespace tramidoc
