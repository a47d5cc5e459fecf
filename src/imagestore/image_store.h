#pragma once

#include "raster/document_pages.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tramidoc {

class FtpClient;
class TImpQuery;
struct Configuracion;

// The image file of document `id`: its id right-aligned in 8 digits with leading zeros, then
// ".img" (an id of more digits keeps them all); ".imt" is the legacy thumbnail.
QString nombre_archivo_imagen(qint64 id);
QString thumbnailFileName(qint64 id);
// The id an image file's name stands for; none for any other name.
std::optional<qint64> imageFileId(const QString& name);

// Where the documents' image files live: an FTP server, a directory or the catalogue itself.
class ImageStore {
public:
    ImageStore() = default;
    virtual ~ImageStore() = default;
    Q_DISABLE_COPY_MOVE(ImageStore)

    // Replaces document `id`'s image; a failure raises Error and keeps the former image whole.
    virtual void write(qint64 id, const QByteArray& tiff) = 0;
    // Document `id`'s pages; false, with no pages, when they could not be read.
    virtual bool read(qint64 id, TPaginasImagen& paginas) = 0;
    // The image file as kept, undecoded; empty when there is none (the FTP store cannot tell a
    // missing file from a failed transfer, and raises).
    virtual QByteArray bytes(qint64 id) = 0;
    // Removes the image and the legacy thumbnail; one that is already gone is no failure.
    virtual void remove(qint64 id) = 0;
    // The ids whose image file the store holds, in increasing order.
    virtual QList<qint64> storedIds() = 0;
    // Whether the store's writes are statements on the catalogue, and so join its transactions.
    [[nodiscard]] virtual bool inCatalogue() const { return false; }
};

// The store the configuration names. `ftp` serves the FTP store and must outlive it; `cons`
// serves the database store. Null for a kind that names no store.
std::unique_ptr<ImageStore> makeImageStore(const Configuracion& config, TImpQuery& cons,
                                           FtpClient* ftp);

// A copy of the pages for the user, in the format of the extension (".tif"/".tiff"), each page
// at its own depth. Another extension writes nothing and answers false.
bool salvar_archivo(const TPaginasImagen& paginas, const QString& FileName);

} // namespace tramidoc
