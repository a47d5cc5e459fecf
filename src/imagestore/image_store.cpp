/*
 * Ties document ids to image file names in both directions, picks the configured store and exports
 * pages as TIFF; the naming format and the pattern that parses it must change together.
 */
#include "imagestore/image_store.h"

#include "catalogue/configuration.h"
#include "common/error.h"
#include "imagestore/database_store.h"
#include "imagestore/directory_store.h"
#include "imagestore/ftp_store.h"
#include "raster/tiff_codec.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tramidoc {

QString nombre_archivo_imagen(qint64 id)
{
    return QStringLiteral("%1.img").arg(id, 8, 10, QLatin1Char('0'));
}

QString thumbnailFileName(qint64 id)
{
    return QStringLiteral("%1.imt").arg(id, 8, 10, QLatin1Char('0'));
}

std::optional<qint64> imageFileId(const QString& name)
{
    // The 18-digit ceiling keeps every match within qint64, so the conversion below cannot
    // overflow; "00000042.img" gives 42, while "42.img" and the ".imt" thumbnails give none.
    static const QRegularExpression kImageName(QStringLiteral("^([0-9]{8,18})\\.img$"));
    const QRegularExpressionMatch match = kImageName.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toLongLong();
}

std::unique_ptr<ImageStore> makeImageStore(const Configuracion& config, TImpQuery& cons,
                                           FtpClient* ftp)
{
    switch (static_cast<ImageStoreKind>(config.tipo_store)) {
    case ImageStoreKind::Ftp:
        // Checked for this kind alone, so a caller using either of the others may pass null.
        if (ftp == nullptr) {
            throw Error(QStringLiteral("No hay cliente FTP para el servidor de imagenes"));
        }
        return std::make_unique<FtpStore>(*ftp);
    case ImageStoreKind::Directory: return std::make_unique<DirectoryStore>(config.directorio);
    case ImageStoreKind::Database: return std::make_unique<DatabaseStore>(cons);
    }
    // Reached when tipo_store holds a number outside the three cases.
    return nullptr;
}

bool salvar_archivo(const TPaginasImagen& paginas, const QString& FileName)
{
    // Only the text after the last dot counts, in either case: "plan.v2.TIF" passes as "tif".
    const QString extension = QFileInfo(FileName).suffix().toLower();
    if (extension != QStringLiteral("tif") && extension != QStringLiteral("tiff")) {
        return false;
    }
    tiff::writePreservingDepth(paginas, FileName);
    return true;
}

} // namespace tramidoc
