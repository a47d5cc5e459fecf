/*
 * Keeps each document image as a file in one directory, named after its id. Writing goes through a
 * temporary file that takes the place of the old one only once it is complete. Reading treats a
 * missing file as a document without an image, while listing the ids of a missing directory is an
 * error.
 */
#include "imagestore/directory_store.h"

#include "common/error.h"
#include "common/file_writing.h"
#include "common/system_messages.h"
#include "raster/page_loading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtGlobal>

#include <algorithm>

namespace tramidoc {

// A missing file also empties paginas, so pages from an earlier load cannot pass for this
// document's. The temporary store is used only to build the path.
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
    // Builds the Error without throwing it; each call site throws.
    const auto failed = [&](const QString& reason) {
        return Error(QStringLiteral("No se pudo grabar la imagen \"") + target +
                     QStringLiteral("\": ") + reason);
    };
    // Written beside and renamed over: a failed write keeps the former image. Unbuffered and
    // through the descriptor, because Qt's buffer hides a failed write (the commit then puts an
    // empty file in the image's place) and loses the system's reason.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw failed(file.errorString());
    }
    // Zero means that all bytes were written; any other value is the system's error code.
    const int code = writeWhole(file, tiff);
    if (code != 0) {
        // After this the temporary file can no longer be committed, and the former image stays in
        // place.
        file.cancelWriting();
        // A full disk gets its own message, which names the folder and says what to do; the
        // system's text goes along as the second argument.
        if (system_messages::isNoSpace(code)) {
            throw Error(QStringLiteral("No hay espacio en el disco de la carpeta de imágenes \"") +
                            directory_ +
                            QStringLiteral("\"; libere espacio en ese disco y vuelva a intentarlo"),
                        qt_error_string(code));
        }
        throw failed(qt_error_string(code));
    }
    if (!file.commit()) {
        throw failed(file.errorString());
    }
}

// A file that is missing or cannot be opened gives an empty array, the same answer as for an empty
// file.
QByteArray DirectoryStore::bytes(qint64 id)
{
    QFile file(path(nombre_archivo_imagen(id)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<qint64> DirectoryStore::storedIds()
{
    const QDir directory(directory_);
    // entryList would return an empty list for a missing directory, and an unmounted folder would
    // then look like a store with no images.
    if (!directory.exists()) {
        throw Error(QStringLiteral("No existe la carpeta de imágenes \"") + directory_ +
                    QLatin1Char('"'));
    }
    QList<qint64> ids;
    for (const QString& name : directory.entryList({QStringLiteral("*.img")}, QDir::Files)) {
        // Names that match the pattern but hold no document id are skipped.
        if (const std::optional<qint64> id = imageFileId(name)) {
            ids.append(*id);
        }
    }
    // Sorted as numbers because name order differs once the digits vary in count: 100000000.img
    // comes before 99999999.img by name.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The two deletions are independent: the thumbnail is tried even when the image could not be
// removed.
void DirectoryStore::remove(qint64 id)
{
    QFile::remove(path(nombre_archivo_imagen(id)));
    QFile::remove(path(thumbnailFileName(id)));
}

} // namespace tramidoc
