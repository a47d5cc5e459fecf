#include "imagestore/directory_store.h"

#include "common/error.h"
#include "raster/page_loading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tramidoc {

bool cargar_de_directorio(const QString& directorio, qint64 id, TPaginasImagen& paginas)
{
    const QString path = DirectoryStore(directorio).path(nombre_archivo_imagen(id));
    if (!QFileInfo::exists(path)) {
        paginas.clear();
        return false;
    }
    return loadFromFile(paginas, path);
}

QString DirectoryStore::path(const QString& name) const
{
    return directory_ + QLatin1Char('/') + name;
}

void DirectoryStore::write(qint64 id, const QByteArray& tiff)
{
    const QString target = path(nombre_archivo_imagen(id));
    // Written beside and renamed over: a failed write keeps the former image.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(tiff) != tiff.size() || !file.commit()) {
        throw Error(QStringLiteral("No se pudo grabar la imagen \"") + target +
                    QStringLiteral("\": ") + file.errorString());
    }
}

QByteArray DirectoryStore::bytes(qint64 id)
{
    QFile file(path(nombre_archivo_imagen(id)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<qint64> DirectoryStore::storedIds()
{
    const QDir directory(directory_);
    if (!directory.exists()) {
        throw Error(QStringLiteral("No existe la carpeta de imágenes \"") + directory_ +
                    QLatin1Char('"'));
    }
    QList<qint64> ids;
    for (const QString& name : directory.entryList({QStringLiteral("*.img")}, QDir::Files)) {
        if (const std::optional<qint64> id = imageFileId(name)) {
            ids.append(*id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DirectoryStore::remove(qint64 id)
{
    QFile::remove(path(nombre_archivo_imagen(id)));
    QFile::remove(path(thumbnailFileName(id)));
}

} // namespace tramidoc
