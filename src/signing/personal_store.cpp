/*
 * Lists, opens and imports the PKCS#12 files of one private folder. A listing takes the sorted
 * file names, stamps each file and, for `certificates`, asks the index first, so that a file is
 * decrypted only when its stamp is unknown; `open` decrypts regardless and refreshes the index.
 * Import proves that a file opens before a byte is written, then hands its password on to the
 * stored copy. The index is held through a shared pointer, which is why methods that are const
 * still update it and why copies of a store see each other's updates.
 */
#include "signing/personal_store.h"

#include "common/error.h"
#include "signing/pkcs12_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/err.h>

#include <algorithm>

namespace tramidoc {

namespace {

// Looks at the ending only: "Ana.P12" passes, "ana.p12.bak" does not. Listing and import use the
// same test, so an imported file is one the listing will show.
bool isPkcs12Name(const QString& name)
{
    return name.endsWith(QLatin1String(".p12"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".pfx"), Qt::CaseInsensitive);
}

void makePrivateFolder(const QString& folder)
{
    // `mkpath` also succeeds on a folder that already exists, so the permissions below are set
    // again at each import.
    if (!QDir().mkpath(folder)) {
        throw Error(
            QStringLiteral("No se pudo crear la carpeta de certificados \"%1\".").arg(folder));
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The certificate is shared by reference count, not moved out, so the caller can still return the
// whole entry after indexing its public part.
StoreCertificate publicPart(const StoreEntry& entry)
{
    StoreCertificate part{entry.file,
                          entry.stamp,
                          share(entry.certificate.get()),
                          entry.friendlyName,
                          entry.privateKey != nullptr,
                          false};
    if (part.hasKey) {
        // A file can hold a key that does not match its certificate; it then has `hasKey` true and
        // `keyUsable` false. The mismatch leaves an entry in OpenSSL's error queue, cleared so
        // that a later failure does not report it as its own reason.
        part.keyUsable =
            X509_check_private_key(entry.certificate.get(), entry.privateKey.get()) == 1;
        ERR_clear_error();
    }
    return part;
}

} // namespace

PersonalStore::PersonalStore()
    : PersonalStore(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                    QLatin1String("/Norvalia/certificados"))
{
}

// `folder_` is declared before `index_` and so initialised first; the index must be built from the
// member, since the parameter has been moved from by then.
PersonalStore::PersonalStore(QString folder)
    : folder_(std::move(folder)), index_(std::make_shared<CertificateIndex>(folder_))
{
}

// A folder that does not exist yet gives an empty list. Names compare by character code, so
// "B.p12" comes before "a.p12".
QStringList PersonalStore::files() const
{
    const QDir dir(folder_);
    QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::NoSort);
    names.removeIf([](const QString& name) { return !isPkcs12Name(name); });
    // Store order is the plain order of the names, whatever the user's locale.
    std::sort(names.begin(), names.end());
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : std::as_const(names)) {
        paths.append(dir.filePath(name));
    }
    return paths;
}

Refusable<StoreEntry> PersonalStore::read(const QString& path, const FileStamp& stamp)
{
    Pkcs12Reading contents = readPkcs12(path);
    if (!contents) {
        return tl::unexpected(contents.error());
    }
    // Two layers are unwrapped: the outer one is a refusal with its own reason, the inner one is
    // empty when no password was given and gets its reason here. An Error thrown by the reader
    // passes through.
    if (!*contents) {
        return refuse(QStringLiteral("El certificado \"%1\" quedó sin abrir: falta su contraseña.")
                          .arg(QFileInfo(path).fileName()));
    }
    Pkcs12Contents& read = **contents;
    return StoreEntry{path, stamp, std::move(read.certificate), std::move(read.privateKey),
                      std::move(read.friendlyName)};
}

Refusable<StoreEntry> PersonalStore::listed(const QString& path, const FileStamp& stamp)
{
    try {
        return read(path, stamp);
    } catch (const Error& e) { // a file that does not open is left out, the others are listed
        return refuse(e.message());
    }
}

StoreListing<StoreEntry> PersonalStore::entries() const
{
    StoreListing<StoreEntry> out;
    for (const QString& path : files()) {
        // Stamped before reading: a change made meanwhile shows as a stale entry next time.
        const std::optional<FileStamp> stamp = FileStamp::of(path);
        // A file that vanished after the names were listed is skipped without a reason in
        // `leftOut`.
        if (!stamp) {
            continue;
        }
        if (Refusable<StoreEntry> entry = listed(path, *stamp)) {
            out.found.push_back(std::move(*entry));
        } else {
            out.leftOut.append(entry.error().text);
        }
    }
    return out;
}

StoreListing<StoreCertificate> PersonalStore::certificates() const
{
    StoreListing<StoreCertificate> out;
    QStringList names;
    for (const QString& path : files()) {
        const QString name = QFileInfo(path).fileName();
        // Recorded before any outcome is known, so `keepOnly` drops only files gone from the
        // folder; files that fail are forgotten one by one.
        names.append(name);
        const std::optional<FileStamp> stamp = FileStamp::of(path);
        if (!stamp) {
            index_->forget(name);
            continue;
        }
        if (const StoreCertificate* known = index_->find(name, *stamp)) {
            // The index keeps its own entry and the listing gets a copy, because `known` points
            // into the index.
            out.found.push_back(known->copy());
            continue;
        }
        if (Refusable<StoreEntry> entry = listed(path, *stamp)) {
            StoreCertificate part = publicPart(*entry);
            index_->put(name, part.copy());
            out.found.push_back(std::move(part));
        } else {
            out.leftOut.append(entry.error().text);
            index_->forget(name);
        }
    }
    // Saving once after the loop writes the index file at most once per listing, however many
    // files were read anew.
    index_->keepOnly(names);
    index_->save();
    return out;
}

Refusable<StoreEntry> PersonalStore::open(const QString& path) const
{
    const QString name = QFileInfo(path).fileName();
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    // A missing file is refused without being read. An Error thrown by `read` leaves the method
    // here, with the index as it was.
    Refusable<StoreEntry> entry =
        stamp ? read(path, *stamp)
              : refuse(QStringLiteral("El certificado \"%1\" ya no está en el almacén.").arg(name));
    if (!entry) {
        index_->forget(name);
        index_->save();
        return entry;
    }
    index_->put(name, publicPart(*entry));
    index_->save();
    return entry;
}

void PersonalStore::forgetIndex() const
{
    index_->clear();
}

QString PersonalStore::importFile(const QString& source) const
{
    const QFileInfo info(source);
    if (!isPkcs12Name(info.fileName())) {
        throw Error(QStringLiteral("El archivo \"%1\" no es un certificado PKCS#12 (.p12, .pfx).")
                        .arg(source));
    }
    // This may ask for the password, which is then remembered under the source path until it is
    // passed on below.
    const Pkcs12Reading contents = readPkcs12(source);
    if (!contents) {
        throw Error(contents.error().text);
    }
    if (!*contents) {
        throw Error(QStringLiteral("El certificado \"%1\" no se importó: no se abrió con su "
                                   "contraseña.")
                        .arg(info.fileName()));
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("No se pudo leer \"%1\": %2").arg(source, in.errorString()));
    }
    const QByteArray content = in.readAll();
    makePrivateFolder(folder_);
    const QString target = QDir(folder_).filePath(info.fileName());
    QFile out(target);
    // NewOnly creates the file with owner-only permissions from the start and never overwrites.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFile::ReadOwner | QFile::WriteOwner)) {
        // A failed open has two usual causes, told apart by whether the target exists: a taken
        // name or a folder that cannot be written.
        throw Error(
            QFileInfo::exists(target)
                ? QStringLiteral("Ya hay un certificado \"%1\" en el almacén.").arg(info.fileName())
                : QStringLiteral("No se pudo escribir \"%1\": %2").arg(target, out.errorString()));
    }
    // `flush` brings out write errors still hidden in the buffer. The partial file is removed, or
    // it would be listed and would block its name for a second try; the reason is taken first
    // because closing can reset it.
    if (out.write(content) != content.size() || !out.flush()) {
        const QString reason = out.errorString();
        out.close();
        out.remove();
        throw Error(QStringLiteral("No se pudo escribir \"%1\": %2").arg(target, reason));
    }
    out.close();
    // The copy has the same bytes and so the same password; without this step the person would be
    // asked again for the stored file.
    sharePkcs12Password(source, target);
    return target;
}

} // namespace tramidoc
