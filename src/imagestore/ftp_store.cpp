#include "imagestore/ftp_store.h"

#include "common/error.h"
#include "imagestore/ftp_client.h"
#include "raster/page_loading.h"

#include <algorithm>

namespace tramidoc {

bool cargar_de_ftp(FtpClient& ftp, qint64 id, TPaginasImagen& paginas)
{
    paginas.clear();
    const QString name = nombre_archivo_imagen(id);
    bool read = false;
    try {
        if (!ftp.connected()) {
            ftp.connect();
        }
        read = loadFromBytes(paginas, ftp.retrieve(name), name);
    } catch (const Error&) {
        read = false;
    }
    if (!read) {
        paginas.clear();
        ftp.disconnect();
        ftp.connect();
    }
    return read;
}

void FtpStore::write(qint64 id, const QByteArray& tiff)
{
    try {
        ftp_.store(nombre_archivo_imagen(id), tiff);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Error: ") + e.message());
    }
}

QByteArray FtpStore::bytes(qint64 id)
{
    return ftp_.retrieve(nombre_archivo_imagen(id));
}

void FtpStore::remove(qint64 id)
{
    const QString image = nombre_archivo_imagen(id);
    try {
        ftp_.remove(image);
    } catch (const Error&) {
        // Gone already is what a deletion wants (a retry after the rows failed to go).
        bool present = true;
        try {
            present = ftp_.exists(image);
        } catch (const Error&) {
            // The deletion's own failure is the one to report.
        }
        if (present) {
            throw;
        }
    }
    // The legacy thumbnail is never written nor read: most documents have none.
    try {
        ftp_.remove(thumbnailFileName(id));
    } catch (const Error&) {
        // Nothing relies on it being gone.
    }
}

QList<qint64> FtpStore::storedIds()
{
    QList<qint64> ids;
    for (const QString& name : ftp_.names()) {
        if (const std::optional<qint64> id = imageFileId(name)) {
            ids.append(*id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace tramidoc
