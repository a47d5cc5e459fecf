/*
 * Keeps, for each indexed file of a certificate store, its certificate and what opening it
 * revealed, so that a file whose size and modification time are unchanged can be answered from
 * here. Lookups and changes, except `clear`, first call `load`, which reads the JSON file once;
 * changes stay in memory, marked by `changed_`, until `save` writes them. An index that is
 * missing, unreadable or of another format counts as empty.
 */
#include "signing/certificate_index.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <openssl/err.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tramidoc {

namespace {

constexpr int kFormat = 1;
// Far above what any store needs; a larger file is not an index of ours.
constexpr qint64 kMaximumSize = qint64{4} * 1024 * 1024;

QByteArray derOf(X509* cert)
{
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer, which is then ours to free.
    const int size = i2d_X509(cert, &der);
    if (size <= 0) {
        ERR_clear_error();
        return {};
    }
    QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    return bytes;
}

X509Ptr fromDer(const QByteArray& der)
{
    // d2i_X509 moves the pointer it is given, hence a cursor apart from the data.
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    X509Ptr cert(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    if (!cert) {
        ERR_clear_error();
    }
    return cert;
}

// Only a file the user owns and nobody else may change is believed.
bool trustworthy(const QString& path)
{
    struct stat info {};
    // Mode 0644 passes, 0664 does not, for its group may write.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           info.st_size <= kMaximumSize;
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005.
    return FileStamp{static_cast<qint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 +
                         static_cast<qint64>(info.st_mtim.tv_nsec)};
}

StoreCertificate StoreCertificate::copy() const
{
    return {file, stamp, share(certificate.get()), friendlyName, hasKey, keyUsable};
}

CertificateIndex::CertificateIndex(QString folder) : folder_(std::move(folder))
{
}

const StoreCertificate* CertificateIndex::find(const QString& fileName, const FileStamp& stamp)
{
    load();
    const auto found = entries_.find(fileName);
    // An entry with another stamp is as good as none. The pointer leads into `entries_`, so a
    // later `put`, `forget`, `keepOnly` or `clear` may end it.
    return found != entries_.end() && found->second.stamp == stamp ? &found->second : nullptr;
}

void CertificateIndex::put(const QString& fileName, StoreCertificate entry)
{
    load();
    const auto found = entries_.find(fileName);
    if (found != entries_.end()) {
        const StoreCertificate& known = found->second;
        // An identical entry leaves `changed_` alone, which spares `save` a rewrite.
        if (known.stamp == entry.stamp && known.hasKey == entry.hasKey &&
            known.keyUsable == entry.keyUsable && known.friendlyName == entry.friendlyName &&
            X509_cmp(known.certificate.get(), entry.certificate.get()) == 0) {
            return;
        }
    }
    entries_[fileName] = std::move(entry);
    changed_ = true;
}

void CertificateIndex::forget(const QString& fileName)
{
    load();
    // `erase` stands on the left: after `changed_ ||` it would be skipped once anything had
    // changed.
    changed_ = entries_.erase(fileName) > 0 || changed_;
}

void CertificateIndex::clear()
{
    entries_.clear();
    // Counts as loaded, or the next call would read the old entries back from the disk.
    loaded_ = true;
    changed_ = true;
}

void CertificateIndex::keepOnly(const QStringList& fileNames)
{
    load();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (fileNames.contains(it->first)) {
            ++it;
        } else {
            it = entries_.erase(it);
            changed_ = true;
        }
    }
}

void CertificateIndex::load()
{
    if (loaded_) {
        return;
    }
    // Set before the attempt, so a file that cannot be used is not tried again on each call.
    loaded_ = true;
    const QString path = QDir(folder_).filePath(QString(kFileName));
    if (!trustworthy(path)) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    // Broken JSON gives an empty object, whose format reads as 0 and is refused.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.value(QLatin1String("format")).toInt() != kFormat) {
        return;
    }
    const QJsonArray files = root.value(QLatin1String("files")).toArray();
    for (const auto& value : files) {
        const QJsonObject item = value.toObject();
        const QString name = item.value(QLatin1String("name")).toString();
        X509Ptr cert = fromDer(
            QByteArray::fromBase64(item.value(QLatin1String("certificate")).toString().toLatin1()));
        // One bad item is skipped; the others still count.
        if (name.isEmpty() || !cert) {
            continue;
        }
        StoreCertificate entry;
        entry.file = QDir(folder_).filePath(name);
        // A missing size becomes -1, which no file has, so the entry never matches.
        entry.stamp.size = item.value(QLatin1String("size")).toInteger(-1);
        entry.stamp.modifiedNs = item.value(QLatin1String("modifiedNs")).toInteger(-1);
        entry.certificate = std::move(cert);
        entry.friendlyName = item.value(QLatin1String("friendlyName")).toString();
        entry.hasKey = item.value(QLatin1String("hasKey")).toBool();
        entry.keyUsable = item.value(QLatin1String("keyUsable")).toBool();
        entries_[name] = std::move(entry);
    }
}

void CertificateIndex::save()
{
    // With no folder `changed_` stays set, so a later call can still write.
    if (!changed_ || !QDir(folder_).exists()) {
        return;
    }
    changed_ = false;
    QJsonArray files;
    for (const auto& [name, entry] : entries_) {
        files.append(QJsonObject{
            {QLatin1String("name"), name},
            {QLatin1String("size"), entry.stamp.size},
            {QLatin1String("modifiedNs"), entry.stamp.modifiedNs},
            {QLatin1String("certificate"),
             QString::fromLatin1(derOf(entry.certificate.get()).toBase64())},
            {QLatin1String("friendlyName"), entry.friendlyName},
            {QLatin1String("hasKey"), entry.hasKey},
            {QLatin1String("keyUsable"), entry.keyUsable},
        });
    }
    const QJsonObject root{{QLatin1String("format"), kFormat}, {QLatin1String("files"), files}};
    // QSaveFile writes beside the index and replaces it on `commit`, so a write that breaks off
    // leaves the old one whole.
    QSaveFile file(QDir(folder_).filePath(QString(kFileName)));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    // Public data only, yet it names the user's certificates: the owner alone reads it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    file.commit();
}

} // namespace tramidoc
