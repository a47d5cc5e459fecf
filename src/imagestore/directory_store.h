#pragma once

#include "imagestore/image_store.h"

#include <utility>

namespace tramidoc {

// Document `id`'s pages from the file in `directorio`; false when it is missing or unreadable.
bool cargar_de_directorio(const QString& directorio, qint64 id, TPaginasImagen& paginas);

// The image files in one directory (local or mounted), named directory + "/" + file name. A
// write replaces the file whole or raises Error; files that cannot be deleted are passed over.
class DirectoryStore final : public ImageStore {
public:
    explicit DirectoryStore(QString directory) : directory_(std::move(directory)) {}

    // Where the file of that name lives.
    [[nodiscard]] QString path(const QString& name) const;

    void write(qint64 id, const QByteArray& tiff) override;
    bool read(qint64 id, TPaginasImagen& paginas) override
    {
        return cargar_de_directorio(directory_, id, paginas);
    }
    QByteArray bytes(qint64 id) override;
    void remove(qint64 id) override;
    QList<qint64> storedIds() override;

private:
    QString directory_;
};

} // namespace tramidoc
