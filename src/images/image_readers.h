#pragma once

#include "images/page_receiver.h"

#include <QByteArray>
#include <QString>

namespace tramidoc {

enum class FormatoImagen { Desconocido, Tiff, Jpeg, Bmp, Gif, Pdf };

// The format of an image from its first bytes (the extension is never trusted).
FormatoImagen detectar_formato(const QByteArray& cabecera);

// PDF pages are rendered at this resolution, in gray, and thresholded later when needed.
inline constexpr int kDpiPdf = 200;

// Every page of an image file (TIFF, JPEG, BMP, GIF with every frame, PDF), in order, handed to
// `receptor` one by one. Raises Error with a message for the person when the file is missing,
// of another format, damaged, protected by a password, empty or too big.
void leer_imagenes(const QString& archivo, const ReceptorPaginas& receptor);
// The same over bytes in memory; `nombre` names them in messages.
void leer_imagenes(const QByteArray& datos, const QString& nombre, const ReceptorPaginas& receptor);

} // namespace tramidoc
