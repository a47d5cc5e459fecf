#include "common/private_json_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tramidoc {

namespace {

constexpr int kLockTimeoutMs = 5000;

bool writeAtomically(const QString& path, const QByteArray& data)
{
    QByteArray name = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(name.data()); // created 0600
    bool ok = fd >= 0;
    qsizetype written = 0;
    while (ok && written < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    if (fd >= 0) {
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
    }
    if (ok) {
        ok = ::rename(name.constData(), QFile::encodeName(path).constData()) == 0;
    }
    if (!ok && fd >= 0) {
        ::unlink(name.constData());
    }
    return ok;
}

} // namespace

QJsonObject PrivateJsonFile::load() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject{};
}

bool PrivateJsonFile::update(const std::function<void(QJsonObject&)>& change) const
{
    const QString dir = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(dir) || ::chmod(QFile::encodeName(dir).constData(), S_IRWXU) != 0) {
        return false;
    }
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs)) {
        return false;
    }
    QJsonObject root = load();
    change(root);
    QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    const bool written = writeAtomically(path_, data);
    data.fill('\0');
    return written;
}

} // namespace tramidoc
