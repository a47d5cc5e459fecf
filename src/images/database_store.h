#pragma once

#include "images/document_pages.h"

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
QByteArray cargar_bytes(TImpQuery& cons, qint64 id);
bool cargar_de_bd(TImpQuery& cons, qint64 id, TPaginasImagen& paginas);
// Deletes the rows of a file name of this store ("00000042.img" or ".imt").
void borro_de_base(TImpQuery& cons, const QString& archivo);

} // namespace database_store

} // namespace tramidoc
