#pragma once

#include "imagestore/image_store.h"
#include "raster/document_pages.h"

#include <QByteArray>
#include <QString>

namespace tramidoc {

class TImpQuery;

// The database image store: a document's TIFF as base64 text in SCAN0006, 2000 characters a row
// cut into ten columns of 200.
namespace database_store {

inline constexpr int kChunk = 2000;
inline constexpr int kPiece = 200;

// Replaces the document's rows with `tiff`, in one transaction (the caller's when one is open):
// a reader sees the former version or the new one, and a failed write keeps the former one.
void salvo_imagen_a_BD(TImpQuery& cons, qint64 id, const QByteArray& tiff);
// The document's TIFF, empty when it has no rows (or only blank pieces).
QByteArray storedBytes(TImpQuery& cons, qint64 id);
bool cargar_de_bd(TImpQuery& cons, qint64 id, TPaginasImagen& paginas);
// Deletes the rows of a file name of this store ("00000042.img" or ".imt").
void borro_de_base(TImpQuery& cons, const QString& archivo);

} // namespace database_store

// The image files as rows of the catalogue (SCAN0006), written inside the caller's transaction.
class DatabaseStore final : public ImageStore {
public:
    explicit DatabaseStore(TImpQuery& cons) : cons_(cons) {}

    void write(qint64 id, const QByteArray& tiff) override
    {
        database_store::salvo_imagen_a_BD(cons_, id, tiff);
    }
    bool read(qint64 id, TPaginasImagen& paginas) override
    {
        return database_store::cargar_de_bd(cons_, id, paginas);
    }
    QByteArray bytes(qint64 id) override { return database_store::storedBytes(cons_, id); }
    void remove(qint64 id) override;
    QList<qint64> storedIds() override;
    [[nodiscard]] bool inCatalogue() const override { return true; }

private:
    TImpQuery& cons_;
};

} // namespace tramidoc
