#include "cleanup/leptonica_pix.h"

#include <leptonica/allheaders.h>

#include <cstdlib>
#include <cstring>

namespace tramidoc {

void LeptonicaDeleter::operator()(Pix* pix) const
{
    pixDestroy(&pix);
}

void LeptonicaDeleter::operator()(Pixa* pixa) const
{
    pixaDestroy(&pixa);
}

void LeptonicaDeleter::operator()(Box* box) const
{
    boxDestroy(&box);
}

void LeptonicaDeleter::operator()(Boxa* boxa) const
{
    boxaDestroy(&boxa);
}

namespace {

constexpr size_t kMemoryPage = 4096;

// Leptonica's own first touch of a new raster reads it (its padding bits, line by line), so a
// fresh page is mapped to the shared zero page and copied on the write that follows, which makes
// the kernel stop every other core of the process: with two pages prepared at once that was a
// quarter of an import's time. A write to each memory page first maps it directly.
void* touchedRaster(size_t size)
{
    auto* raster = static_cast<unsigned char*>(std::malloc(size));
    if (raster != nullptr) {
        for (size_t at = 0; at < size; at += kMemoryPage) {
            raster[at] = 0;
        }
        if (size > 0) {
            raster[size - 1] = 0;
        }
    }
    return raster;
}

void freeRaster(void* raster)
{
    std::free(raster);
}

} // namespace

void prepareLeptonica()
{
    static const bool prepared = [] {
        // Leptonica tells its notes and warnings on standard error (a page without lines to align
        // on, say): they are the program's own business, not the person's.
        setMsgSeverity(L_SEVERITY_ERROR);
        setPixMemoryManager(touchedRaster, freeRaster);
        return true;
    }();
    Q_UNUSED(prepared);
}

PixPtr toPix(const QImage& mono)
{
    prepareLeptonica();
    if (mono.format() != QImage::Format_Mono || mono.isNull()) {
        return nullptr;
    }
    PixPtr pix(pixCreateNoInit(mono.width(), mono.height(), 1));
    if (!pix) {
        return nullptr;
    }
    // Both keep the leftmost pixel in the highest bit; Leptonica keeps 32-bit words in the
    // machine's order, so the bytes of a row are swapped on a little-endian machine.
    const auto bytes = static_cast<std::size_t>((mono.width() + 7) / 8);
    const int wpl = pixGetWpl(pix.get());
    l_uint32* data = pixGetData(pix.get());
    for (int y = 0; y < mono.height(); ++y) {
        auto* row = reinterpret_cast<uchar*>(data + static_cast<std::ptrdiff_t>(y) * wpl);
        std::memcpy(row, mono.constScanLine(y), bytes);
        std::memset(row + bytes, 0, static_cast<std::size_t>(wpl) * 4 - bytes);
    }
    pixEndianByteSwap(pix.get());
    pixSetPadBits(pix.get(), 0);
    return pix;
}

QImage fromPix(const Pix& source)
{
    Pix& pix = const_cast<Pix&>(source); // Leptonica's getters take no const
    const int width = pixGetWidth(&pix);
    const int height = pixGetHeight(&pix);
    QImage mono(width, height, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const auto bytes = static_cast<std::size_t>((width + 7) / 8);
    const int wpl = pixGetWpl(&pix);
    const l_uint32* data = pixGetData(&pix);
    for (int y = 0; y < height; ++y) {
        const l_uint32* words = data + static_cast<std::ptrdiff_t>(y) * wpl;
        uchar* out = mono.scanLine(y);
        for (std::size_t i = 0; i < bytes; ++i) {
            // Byte i of the row is byte (i mod 4) of its word counted from the highest.
            out[i] = static_cast<uchar>(words[i / 4] >> (24 - 8 * (i % 4)));
        }
    }
    return mono;
}

} // namespace tramidoc
