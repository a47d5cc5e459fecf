#include "signing/personal_store.h"

#include "common/error.h"
#include "signing/pkcs12_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace tramidoc {

namespace {

bool isPkcs12Name(const QString& name)
{
    return name.endsWith(QLatin1String(".p12"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".pfx"), Qt::CaseInsensitive);
}

void makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        throw Error(
            QStringLiteral("No se pudo crear la carpeta de certificados \"%1\".").arg(folder));
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

PersonalStore::PersonalStore()
    : folder_(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
              QLatin1String("/Norvalia/certificados"))
{
}

PersonalStore::PersonalStore(QString folder) : folder_(std::move(folder))
{
}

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

std::vector<StoreEntry> PersonalStore::entries(QStringList* problems) const
{
    std::vector<StoreEntry> out;
    for (const QString& path : files()) {
        try {
            auto contents = readPkcs12(path);
            if (!contents) {
                if (problems != nullptr) {
                    problems->append(
                        QStringLiteral(
                            "El certificado \"%1\" quedó sin abrir: falta su contraseña.")
                            .arg(QFileInfo(path).fileName()));
                }
                continue;
            }
            out.push_back(StoreEntry{path, std::move(contents->certificate),
                                     std::move(contents->privateKey),
                                     std::move(contents->friendlyName)});
        } catch (const Error& e) {
            if (problems != nullptr) {
                problems->append(e.message());
            }
        }
    }
    return out;
}

QString PersonalStore::importFile(const QString& source) const
{
    const QFileInfo info(source);
    if (!isPkcs12Name(info.fileName())) {
        throw Error(QStringLiteral("El archivo \"%1\" no es un certificado PKCS#12 (.p12, .pfx).")
                        .arg(source));
    }
    if (!readPkcs12(source)) {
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
        throw Error(
            QFileInfo::exists(target)
                ? QStringLiteral("Ya hay un certificado \"%1\" en el almacén.").arg(info.fileName())
                : QStringLiteral("No se pudo escribir \"%1\": %2").arg(target, out.errorString()));
    }
    if (out.write(content) != content.size() || !out.flush()) {
        const QString reason = out.errorString();
        out.close();
        out.remove();
        throw Error(QStringLiteral("No se pudo escribir \"%1\": %2").arg(target, reason));
    }
    out.close();
    sharePkcs12Password(source, target);
    return target;
}

} // namespace tramidoc
