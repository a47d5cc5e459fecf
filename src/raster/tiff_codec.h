#pragma once

#include "raster/document_pages.h"
#include "raster/page_receiver.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace tramidoc::tiff {

// The document file: a multi-page TIFF, every page CCITT Group 4, 1 bit, min-is-white, one strip,
// with the page's own resolution. Pages of more depth are reduced to 1 bit by the program's
// threshold. Raises Error when a page is empty or libtiff fails.
QByteArray writeGroup4(const TPaginasImagen& pages);

// A copy for the user: 1-bit pages in Group 4, other pages at their own depth with their own
// lossless compression (LZW when theirs cannot be written back). Replaces `file` whole.
void writePreservingDepth(const TPaginasImagen& pages, const QString& file);

// The compact forms a page keeps its raster in. Group 4: the one strip of a 1-bit raster of the
// pages' shape (min-is-white), as a document file holds it. Packed: a one-page TIFF of an 8-bit
// gray or RGB raster, losslessly compressed (Zstandard, or Deflate where libtiff lacks it).
// Decoding answers a null image for data it cannot read.
QByteArray encodeGroup4(const QImage& mono);
QImage decodeGroup4(QByteArrayView strip, QSize size);
QByteArray packRaster(const QImage& image);
QImage unpackRaster(const QByteArray& file);

// Every page of a TIFF file or buffer, in file order. Raises Error on a damaged or unreadable
// file, naming `name` (the file name shown to the person).
void readFile(const QString& file, const PageReceiver& receiver);
void readBytes(const QByteArray& data, const QString& name, const PageReceiver& receiver);
// The same, each page handed on as a decoder of its own, which opens the file again (or reads
// `data`, which it keeps) so that pages decode on several threads at once. Every page is charged
// to the pixel budget, in order, before its decoder is handed on.
void readFileByPage(const QString& file, const DecoderReceiver& receiver);
void readBytesByPage(const QByteArray& data, const QString& name, const DecoderReceiver& receiver);

} // namespace tramidoc::tiff
