#include "common/user_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tramidoc {

namespace {

constexpr int kLockTimeoutMs = 5000;

// Key paths and value names compare without regard to case, as the registry's do.
QString findName(const QJsonObject& object, const QString& wanted)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key().compare(wanted, Qt::CaseInsensitive) == 0) {
            return it.key();
        }
    }
    return {};
}

QString normalisedKey(const QString& key)
{
    QString out = key;
    out.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (out.endsWith(QLatin1Char('\\'))) {
        out.chop(1);
    }
    return out;
}

bool writeAtomically(const QString& path, const QByteArray& data)
{
    QByteArray tmpl = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = mkstemp(tmpl.data()); // created 0600
    if (fd < 0) {
        return false;
    }
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmpl.constData());
            return false;
        }
        written += n;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmpl.constData());
        return false;
    }
    return true;
}

} // namespace

QString UserRegistry::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Norvalia/registro.json");
}

UserRegistry::UserRegistry(QString filePath) : filePath_(std::move(filePath))
{
}

QJsonObject UserRegistry::load() const
{
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject{};
}

bool UserRegistry::update(const std::function<void(QJsonObject&)>& change)
{
    const QFileInfo info(filePath_);
    const QString dir = info.absolutePath();
    if (!QDir().mkpath(dir)) {
        return false;
    }
    ::chmod(QFile::encodeName(dir).constData(), S_IRWXU);
    QLockFile lock(filePath_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs)) {
        return false;
    }
    QJsonObject root = load();
    change(root);
    return writeAtomically(filePath_, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

bool UserRegistry::keyExists(const QString& key) const
{
    return !findName(load(), normalisedKey(key)).isEmpty();
}

bool UserRegistry::createKey(const QString& key)
{
    const QString wanted = normalisedKey(key);
    if (keyExists(wanted)) {
        return true;
    }
    return update([&](QJsonObject& root) {
        if (findName(root, wanted).isEmpty()) {
            root.insert(wanted, QJsonObject{});
        }
    });
}

bool UserRegistry::valueExists(const QString& key, const QString& name) const
{
    const QJsonObject root = load();
    const QString k = findName(root, normalisedKey(key));
    return !k.isEmpty() && !findName(root.value(k).toObject(), name).isEmpty();
}

std::optional<QString> UserRegistry::readString(const QString& key, const QString& name) const
{
    const QJsonObject root = load();
    const QString k = findName(root, normalisedKey(key));
    if (k.isEmpty()) {
        return std::nullopt;
    }
    const QJsonObject values = root.value(k).toObject();
    const QString n = findName(values, name);
    if (n.isEmpty() || !values.value(n).isString()) {
        return std::nullopt;
    }
    return values.value(n).toString();
}

std::optional<qint64> UserRegistry::readInteger(const QString& key, const QString& name) const
{
    const QJsonObject root = load();
    const QString k = findName(root, normalisedKey(key));
    if (k.isEmpty()) {
        return std::nullopt;
    }
    const QJsonObject values = root.value(k).toObject();
    const QString n = findName(values, name);
    if (n.isEmpty() || !values.value(n).isDouble()) {
        return std::nullopt;
    }
    return values.value(n).toInteger();
}

bool UserRegistry::writeValue(const QString& key, const QString& name, const QJsonValue& value)
{
    const QString wanted = normalisedKey(key);
    return update([&](QJsonObject& root) {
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

bool UserRegistry::writeString(const QString& key, const QString& name, const QString& value)
{
    return writeValue(key, name, QJsonValue(value));
}

bool UserRegistry::writeInteger(const QString& key, const QString& name, qint64 value)
{
    return writeValue(key, name, QJsonValue(value));
}

} // namespace tramidoc
