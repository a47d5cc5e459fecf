#pragma once

#include "images/document_pages.h"
#include "images/page_receiver.h"

#include <QByteArray>
#include <QString>

namespace tramidoc::tiff {

// The document file: a multi-page TIFF, every page CCITT Group 4, 1 bit, min-is-white, one strip,
// with the page's own resolution. Pages of more depth are reduced to 1 bit by the program's
// threshold. Raises Error when a page is empty or libtiff fails.
QByteArray escribir_g4(const TPaginasImagen& paginas);

// A copy for the user: 1-bit pages in Group 4, other pages at their own depth with their own
// lossless compression (LZW when theirs cannot be written back). Replaces `archivo` whole.
void escribir_conservando(const TPaginasImagen& paginas, const QString& archivo);

// Every page of a TIFF file or buffer, in file order. Raises Error on a damaged or unreadable
// file, naming `nombre` (the file name shown to the person).
void leer_archivo(const QString& archivo, const ReceptorPaginas& receptor);
void leer_datos(const QByteArray& datos, const QString& nombre, const ReceptorPaginas& receptor);

} // namespace tramidoc::tiff
