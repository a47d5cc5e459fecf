#pragma once

#include "signing/openssl_handles.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tramidoc {

// One certificate of the personal store, with its private key when the file has one.
struct StoreEntry {
    QString file;
    X509Ptr certificate;
    EvpPkeyPtr privateKey;
    QString friendlyName;
};

// The user's personal certificate store: a private folder of PKCS#12 files under the user's data
// folder, in the order of their file names.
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
    // Copies a PKCS#12 file into the store (file 0600, folder 0700) after checking that it
    // opens; gives the stored path. Throws Error when it does not open or the name is taken.
    [[nodiscard]] QString importFile(const QString& source) const;

private:
    QString folder_;
};

} // namespace tramidoc
