#pragma once

#include "raster/document_pages.h"

#include <functional>

namespace tramidoc {

// Where a reader hands each page as soon as it is decoded, with its number (from 1) and the
// document's page count; the receiver may transform it at once so that a long colour document
// never sits in memory at full depth.
using PageReceiver = std::function<void(TPaginaImagen page, int number, int total)>;

// Work a reader does on each page as soon as it is decoded, before the receiver gets it; a reader
// may do it on several pages at once on other threads.
using PagePreparer = std::function<void(TPaginaImagen& page)>;

// A page not decoded yet, by a reader whose pages decode independently of one another; the
// decoding may run on any thread and raises Error as the reader would.
using PageDecoder = std::function<TPaginaImagen()>;
// Where such a reader hands each page's decoder, in page order, with its number and the count.
using DecoderReceiver = std::function<void(PageDecoder decode, int number, int total)>;

// What the preparation makes of every page; a reader that can give black and white more cheaply
// than by thresholding its own gray does so when told.
enum class PreparedDepth { AsRead, BlackAndWhite };

// Limits against hostile or broken files: more pages or a bigger raster are refused with a
// message instead of exhausting memory.
inline constexpr int kMaxPages = 1000;
inline constexpr qint64 kMaxRasterBytes = qint64{512} * 1024 * 1024;

} // namespace tramidoc
