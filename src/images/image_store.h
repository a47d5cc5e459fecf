#pragma once

#include "images/document_pages.h"

#include <QByteArray>
#include <QString>

namespace tramidoc {

class FtpClient;

// The image file of document `id`: its id right-aligned in 8 digits with leading zeros, then
// ".img" (an id of more digits keeps them all); ".imt" is the legacy thumbnail.
QString nombre_archivo_imagen(qint64 id);
QString nombre_archivo_miniatura(qint64 id);

// FTP store: the file in the login directory of the connection.
// Write: a failure raises Error "Error: " + reason; the former file stays as it was.
void salvar_en_ftp(FtpClient& ftp, qint64 id, const QByteArray& tiff);
// Read: on any failure the connection is closed and opened again (an Error when that fails),
// and the answer is false.
bool cargar_de_ftp(FtpClient& ftp, qint64 id, TPaginasImagen& paginas);
// Delete: both names. An image that is still there after a failure raises Error; a missing one,
// and any trouble with the legacy thumbnail, does not.
void borrar_de_ftp(FtpClient& ftp, qint64 id);

// Directory store: the file `directorio` + "/" + name.
QString ruta_en_directorio(const QString& directorio, const QString& nombre);
// Write: replaces the file whole (never half written); a failure raises Error.
void salvar_en_directorio(const QString& directorio, qint64 id, const QByteArray& tiff);
// Read: false when the file is missing or unreadable.
bool cargar_de_directorio(const QString& directorio, qint64 id, TPaginasImagen& paginas);
// Delete: both names; files that cannot be deleted are passed over.
void borrar_de_directorio(const QString& directorio, qint64 id);

// A copy of the pages for the user, in the format of the extension (".tif"/".tiff"), each page
// at its own depth. Another extension writes nothing and answers false.
bool salvar_archivo(const TPaginasImagen& paginas, const QString& FileName);

} // namespace tramidoc
