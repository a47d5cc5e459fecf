#pragma once

#include "imagestore/image_store.h"

namespace tramidoc {

class FtpClient;

// Reads document `id`'s pages from the login directory of the connection. On any failure the
// connection is closed and opened again (an Error when that fails), and the answer is false.
bool cargar_de_ftp(FtpClient& ftp, qint64 id, TPaginasImagen& paginas);

// The image files in the login directory of an FTP connection. A failed write raises Error
// "Error: " + reason; a deletion that leaves the image there raises, trouble with the legacy
// thumbnail does not.
class FtpStore final : public ImageStore {
public:
    explicit FtpStore(FtpClient& ftp) : ftp_(ftp) {}

    void write(qint64 id, const QByteArray& tiff) override;
    bool read(qint64 id, TPaginasImagen& paginas) override
    {
        return cargar_de_ftp(ftp_, id, paginas);
    }
    QByteArray bytes(qint64 id) override;
    void remove(qint64 id) override;
    QList<qint64> storedIds() override;

private:
    FtpClient& ftp_;
};

} // namespace tramidoc
