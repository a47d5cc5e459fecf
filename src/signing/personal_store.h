#pragma once

#include "common/refusal.h"
#include "signing/certificate_index.h"
#include "signing/openssl_handles.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tramidoc {

// One certificate of the personal store, with its private key when the file has one.
struct StoreEntry {
    QString file;
    FileStamp stamp;
    X509Ptr certificate;
    EvpPkeyPtr privateKey;
    QString friendlyName;
};

// What a listing of the store found, in store order, and why each file it left out was left out
// (a file that does not open, one whose password the person does not give).
template <typename T> struct StoreListing {
    std::vector<T> found;
    QStringList leftOut;
};

// The user's personal certificate store: a private folder of PKCS#12 files under the user's data
// folder, in the order of their file names. Copies of a store share what it learnt of its files.
class PersonalStore {
public:
    // The folder under the user's data location; an explicit folder is for tools and tests.
    PersonalStore();
    explicit PersonalStore(QString folder);

    [[nodiscard]] const QString& folder() const { return folder_; }
    // The store's PKCS#12 files (".p12", ".pfx"), sorted by file name.
    [[nodiscard]] QStringList files() const;
    // Every certificate in store order. A file that cannot be opened, or whose password the
    // person does not give, is left out with its reason.
    [[nodiscard]] StoreListing<StoreEntry> entries() const;
    // The public part of every certificate in store order, read from the index where a file is
    // unchanged; a file read anew (and decrypted) is left out the way `entries` leaves it out.
    [[nodiscard]] StoreListing<StoreCertificate> certificates() const;
    // One file read whole, key included, and indexed afresh. Refused, with the reason, when the
    // file is gone, is no certificate or its password is not given; throws Error when it cannot
    // be read.
    [[nodiscard]] Refusable<StoreEntry> open(const QString& path) const;
    // Forgets every file's public part, so that the next listing reads them all.
    void forgetIndex() const;
    // Copies a PKCS#12 file into the store (file 0600, folder 0700) after checking that it
    // opens; gives the stored path. Throws Error when it does not open or the name is taken.
    [[nodiscard]] QString importFile(const QString& source) const;

private:
    // Decrypts one file stamped `stamp`; refused with the reason when it does not open, throws
    // Error when it cannot be read.
    [[nodiscard]] static Refusable<StoreEntry> read(const QString& path, const FileStamp& stamp);
    // The same for a listing, where a file that cannot be read is refused too.
    [[nodiscard]] static Refusable<StoreEntry> listed(const QString& path, const FileStamp& stamp);

    QString folder_;
    std::shared_ptr<CertificateIndex> index_;
};

} // namespace tramidoc
