/*
 * Keeps each document's image as one file named after its id, either on an FTP server or in a
 * directory, with matching functions to save, load and delete. Loads answer false and leave the
 * pages empty when the file is not there, while failed saves raise Error. The last function writes
 * a copy for the user under a name of their choice.
 */
#include "images/image_store.h"

#include "common/error.h"
#include "images/file_capture.h"
#include "images/ftp_client.h"
#include "images/tiff_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tramidoc {

QString nombre_archivo_imagen(qint64 id)
{
    // 42 gives "00000042.img" and 123456789 gives "123456789.img": the width is a minimum, so long
    // ids are not cut.
    return QStringLiteral("%1.img").arg(id, 8, 10, QLatin1Char('0'));
}

QString nombre_archivo_miniatura(qint64 id)
{
    return QStringLiteral("%1.imt").arg(id, 8, 10, QLatin1Char('0'));
}

void salvar_en_ftp(FtpClient& ftp, qint64 id, const QByteArray& tiff)
{
    try {
        ftp.store(nombre_archivo_imagen(id), tiff);
    } catch (const Error& e) {
        throw Error(QStringLiteral("Error: ") + e.message());
    }
}

bool cargar_de_ftp(FtpClient& ftp, qint64 id, TPaginasImagen& paginas)
{
    paginas.clear();
    const QString nombre = nombre_archivo_imagen(id);
    bool leido = false;
    try {
        if (!ftp.connected()) {
            ftp.connect();
        }
        leido = cargar_de_datos(paginas, ftp.retrieve(nombre), nombre);
    } catch (const Error&) {
        leido = false;
    }
    // Any failure lands here, a missing file included. Pages from a partial load are dropped and
    // the connection is renewed for the next operation. This connect() is outside the try, so its
    // Error reaches the caller.
    if (!leido) {
        paginas.clear();
        ftp.disconnect();
        ftp.connect();
    }
    return leido;
}

void borrar_de_ftp(FtpClient& ftp, qint64 id)
{
    const QString imagen = nombre_archivo_imagen(id);
    try {
        ftp.remove(imagen);
    } catch (const Error&) {
        // Gone already is what a deletion wants (a retry after the rows failed to go).
        bool presente = true;
        try {
            presente = ftp.exists(imagen);
        } catch (const Error&) {
            // The deletion's own failure is the one to report.
        }
        // The inner handler has finished by now, so the bare throw raises the Error of remove()
        // again, not that of exists(). The thumbnail is then left untouched.
        if (presente) {
            throw;
        }
    }
    // The legacy thumbnail is never written nor read: most documents have none.
    try {
        ftp.remove(nombre_archivo_miniatura(id));
    } catch (const Error&) {
        // Nothing relies on it being gone.
    }
}

QString ruta_en_directorio(const QString& directorio, const QString& nombre)
{
    return directorio + QLatin1Char('/') + nombre;
}

void salvar_en_directorio(const QString& directorio, qint64 id, const QByteArray& tiff)
{
    const QString ruta = ruta_en_directorio(directorio, nombre_archivo_imagen(id));
    // Written beside and renamed over: a failed write keeps the former image.
    QSaveFile archivo(ruta);
    // The order matters: commit() renames only after every byte was accepted. When a step fails,
    // the temporary file is discarded with the QSaveFile.
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(tiff) != tiff.size() ||
        !archivo.commit()) {
        throw Error(QStringLiteral("No se pudo grabar la imagen \"") + ruta +
                    QStringLiteral("\": ") + archivo.errorString());
    }
}

bool cargar_de_directorio(const QString& directorio, qint64 id, TPaginasImagen& paginas)
{
    const QString ruta = ruta_en_directorio(directorio, nombre_archivo_imagen(id));
    // A missing file is an ordinary answer here, given without calling the loader; the pages are
    // emptied so that none of an earlier document remain.
    if (!QFileInfo::exists(ruta)) {
        paginas.clear();
        return false;
    }
    return cargar_de_archivo(paginas, ruta, false, {}, nullptr);
}

void borrar_de_directorio(const QString& directorio, qint64 id)
{
    QFile::remove(ruta_en_directorio(directorio, nombre_archivo_imagen(id)));
    QFile::remove(ruta_en_directorio(directorio, nombre_archivo_miniatura(id)));
}

bool salvar_archivo(const TPaginasImagen& paginas, const QString& FileName)
{
    // Only the text after the last dot counts, in any case: "copia.TIFF" is written,
    // "copia.tif.pdf" is not.
    const QString extension = QFileInfo(FileName).suffix().toLower();
    if (extension != QStringLiteral("tif") && extension != QStringLiteral("tiff")) {
        return false;
    }
    tiff::escribir_conservando(paginas, FileName);
    return true;
}

} // namespace tramidoc
