#pragma once

#include "signing/certificate_index.h"
#include "signing/openssl_handles.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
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
    // person does not give, is left out; its reason goes to `problems` when asked.
    [[nodiscard]] std::vector<StoreEntry> entries(QStringList* problems = nullptr) const;
    // The public part of every certificate in store order, read from the index where a file is
    // unchanged; a file read anew (and decrypted) is left out the way `entries` leaves it out.
    [[nodiscard]] std::vector<StoreCertificate> certificates(QStringList* problems = nullptr) const;
    // One file read whole, key included, and indexed afresh; nullopt when it does not open.
    [[nodiscard]] std::optional<StoreEntry> open(const QString& path) const;
    // Forgets every file's public part, so that the next listing reads them all.
    void forgetIndex() const;
    // Copies a PKCS#12 file into the store (file 0600, folder 0700) after checking that it
    // opens; gives the stored path. Throws Error when it does not open or the name is taken.
    [[nodiscard]] QString importFile(const QString& source) const;

private:
    // Decrypts one file; nullopt (with the reason in `problems`) when it does not open.
    std::optional<StoreEntry> read(const QString& path, QStringList* problems) const;

    QString folder_;
    std::shared_ptr<CertificateIndex> index_;
};

} // namespace tramidoc
