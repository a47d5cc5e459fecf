#pragma once

#include "raster/page_receiver.h"

#include <QByteArray>
#include <QString>

namespace tramidoc {

enum class ImageFormat { Unknown, Tiff, Jpeg, Bmp, Gif, Pdf };

// The format of an image from its first bytes (the extension is never trusted).
ImageFormat detectFormat(const QByteArray& header);

// PDF pages are rendered at this resolution.
inline constexpr int kPdfDpi = 200;

// Every page of an image file (TIFF, JPEG, BMP, GIF with every frame, PDF), in order, `prepare`
// (may be empty) applied to it, handed to `receiver` one by one on the calling thread. PDF pages
// are rendered and prepared on several threads at once. Raises Error with a message for the
// person when the file is missing, of another format, damaged, protected by a password, empty or
// too big. `depth` tells what `prepare` makes of the pages (readPdfFile).
void readImages(const QString& file, const PageReceiver& receiver, const PagePreparer& prepare = {},
                PreparedDepth depth = PreparedDepth::AsRead);
// The same over bytes in memory; `name` names them in messages.
void readImages(const QByteArray& data, const QString& name, const PageReceiver& receiver,
                const PagePreparer& prepare = {}, PreparedDepth depth = PreparedDepth::AsRead);

} // namespace tramidoc
