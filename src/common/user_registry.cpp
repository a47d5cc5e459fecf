#include "common/user_registry.h"

#include <QStandardPaths>

namespace tramidoc {

namespace {

// Key paths and value names compare without regard to case, as the registry's do.
QString findName(const QJsonObject& object, const QString& wanted)
{
    // Returns the spelling found in the object, so that callers can index with it; an empty result
    // means no match.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key().compare(wanted, Qt::CaseInsensitive) == 0) {
            return it.key();
        }
    }
    return {};
}

QString normalisedKey(const QString& key)
{
    // "Software/Norvalia/" and "Software\Norvalia" come out the same, so either form reaches one
    // key.
    QString out = key;
    out.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (out.endsWith(QLatin1Char('\\'))) {
        out.chop(1);
    }
    return out;
}

} // namespace

QString UserRegistry::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Norvalia/registro.json");
}

UserRegistry::UserRegistry(QString filePath) : file_(std::move(filePath))
{
}

bool UserRegistry::keyExists(const QString& key) const
{
    return !findName(file_.load(), normalisedKey(key)).isEmpty();
}

void UserRegistry::createKey(const QString& key)
{
    const QString wanted = normalisedKey(key);
    // Read quietly: when the file is unusable, the failed write below says so.
    if (!findName(file_.read().object, wanted).isEmpty()) {
        return;
    }
    file_.update([&](QJsonObject& root) {
        if (findName(root, wanted).isEmpty()) {
            root.insert(wanted, QJsonObject{});
        }
    });
}

bool UserRegistry::valueExists(const QString& key, const QString& name) const
{
    return !readValue(key, name).isUndefined();
}

std::optional<QString> UserRegistry::readString(const QString& key, const QString& name) const
{
    const QJsonValue value = readValue(key, name);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> UserRegistry::readInteger(const QString& key, const QString& name) const
{
    const QJsonValue value = readValue(key, name);
    // JSON has one number type, so integers arrive as doubles as well. A number with a fraction
    // passes this test and toInteger gives 0 for it.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    return value.toInteger();
}

QJsonValue UserRegistry::readValue(const QString& key, const QString& name) const
{
    const QJsonObject root = file_.load();
    const QString k = findName(root, normalisedKey(key));
    if (k.isEmpty()) {
        return {QJsonValue::Undefined};
    }
    const QJsonObject values = root.value(k).toObject();
    const QString n = findName(values, name);
    return n.isEmpty() ? QJsonValue(QJsonValue::Undefined) : values.value(n);
}

void UserRegistry::writeValue(const QString& key, const QString& name, const QJsonValue& value)
{
    const QString wanted = normalisedKey(key);
    file_.update([&](QJsonObject& root) {
        QString k = findName(root, wanted);
        if (k.isEmpty()) {
            k = wanted;
        }
        QJsonObject values = root.value(k).toObject();
        QString n = findName(values, name);
        if (n.isEmpty()) {
            n = name;
        }
        values.insert(n, value);
        root.insert(k, values);
    });
}

void UserRegistry::writeString(const QString& key, const QString& name, const QString& value)
{
    writeValue(key, name, QJsonValue(value));
}

void UserRegistry::writeInteger(const QString& key, const QString& name, qint64 value)
{
    writeValue(key, name, QJsonValue(value));
}

} // namespace tramidoc
