#pragma once

#include "signing/openssl_handles.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace tramidoc {

// What tells one version of a store file from the next without reading it.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
    // Nullopt when the file cannot be looked at.
    static std::optional<FileStamp> of(const QString& path);
};

// The public part of one store file: what listing and choosing a certificate need, never its key.
struct StoreCertificate {
    QString file;
    FileStamp stamp;
    X509Ptr certificate;
    QString friendlyName;
    bool hasKey = false;
    // The key opens and belongs to the certificate.
    bool keyUsable = false;

    [[nodiscard]] StoreCertificate copy() const;
};

// The public parts of a store's files, kept in memory and in a small file of the store folder
// readable by its owner only, so that a look-up decrypts only the file whose certificate it uses.
// An entry counts only while its file keeps the name, size and modification time it was read
// with; whoever opens a file checks that it still holds the indexed certificate.
class CertificateIndex {
public:
    explicit CertificateIndex(QString folder);

    // The entry of a store file in that version; null when unknown or stale.
    const StoreCertificate* find(const QString& fileName, const FileStamp& stamp);
    void put(const QString& fileName, StoreCertificate entry);
    void forget(const QString& fileName);
    // Drops every entry, the file's too: the next listing reads the store again.
    void clear();
    // Drops the entries of files no longer in the store.
    void keepOnly(const QStringList& fileNames);
    // Writes the index file when something changed; a failure costs only speed.
    void save();

    static constexpr QLatin1StringView kFileName{".certificate-index"};

private:
    void load();

    QString folder_;
    std::map<QString, StoreCertificate> entries_;
    bool loaded_ = false;
    bool changed_ = false;
};

} // namespace tramidoc
