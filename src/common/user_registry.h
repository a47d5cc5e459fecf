#pragma once

#include "common/private_json_file.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tramidoc {

// The per-user store that stands for the registry of the current user: keys written as
// backslash paths ("Software\Norvalia\..."), each holding named string or integer values, compared
// without regard to case. One JSON file readable by its owner only; every write replaces the
// file whole (a temporary file renamed over it) under a lock, so two programs never tear it. A
// file that cannot be read or parsed reads as empty (told once) and is never written over.
class UserRegistry {
public:
    // $XDG_CONFIG_HOME/Norvalia/registro.json
    static QString defaultFilePath();

    explicit UserRegistry(QString filePath = defaultFilePath());

    [[nodiscard]] bool keyExists(const QString& key) const;
    // Raises Error, naming the file, when the store cannot be written; so do the writes.
    void createKey(const QString& key);
    [[nodiscard]] bool valueExists(const QString& key, const QString& name) const;
    // Missing key or value, or a value of the other type: nullopt.
    [[nodiscard]] std::optional<QString> readString(const QString& key, const QString& name) const;
    [[nodiscard]] std::optional<qint64> readInteger(const QString& key, const QString& name) const;
    void writeString(const QString& key, const QString& name, const QString& value);
    void writeInteger(const QString& key, const QString& name, qint64 value);

    [[nodiscard]] const QString& filePath() const { return file_.path(); }

private:
    // The named value under the key; undefined when either is missing.
    [[nodiscard]] QJsonValue readValue(const QString& key, const QString& name) const;
    void writeValue(const QString& key, const QString& name, const QJsonValue& value);

    PrivateJsonFile file_;
};

} // namespace tramidoc
