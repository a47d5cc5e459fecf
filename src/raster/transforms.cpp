/*
 * Converts page images to gray, black and white or 200 dpi, and refuses a save whose pages fail
 * its two checks. The overloads for one page change its raster and then its Params, so the stated
 * depth and resolution follow the pixels, but they check no limits. The document conversions check
 * the limits for all pages first, then convert and pack one page at a time, so a document over the
 * limits is left as it was.
 */
#include "raster/transforms.h"

#include "common/formats.h"
#include "raster/binarization.h"
#include "raster/image_limits.h"
#include "raster/paper_sizes.h"

#include <optional>

namespace tramidoc {

namespace {

constexpr int kCustomsDpi = 200;
// A new pixel at least half covered by ink is ink: the page was black and white already, and the
// gray that scaling leaves says only how much of each new pixel the old ink covers.
constexpr int kHalfCovered = 128;

// The result returns to the kind of raster that came in, as Qt's smooth scaling may answer in a
// 32-bit format: 1 bit through the threshold, 8-bit gray through toGray, the rest through
// normalizeRaster.
QImage resampled(const QImage& image, QSize size)
{
    if (image.format() == QImage::Format_Mono) {
        const QImage gray = binarization::toGray(image).scaled(size, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation);
        return binarization::thresholdAt(binarization::toGray(gray), kHalfCovered);
    }
    QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.format() == QImage::Format_Grayscale8 ? binarization::toGray(scaled)
                                                       : normalizeRaster(std::move(scaled));
}

// The size of every page after the conversion, charged before any page is touched.
void chargeAtCustomsDpi(const TPaginasImagen& pages)
{
    PixelBudget budget;
    int number = 0;
    for (const TPaginaImagen& page : pages) {
        // A page without a paper size is charged at its present size, as it will not be resampled.
        // Page numbers passed to the budget start at 1.
        const QSize size = paperSizeAt(page, kCustomsDpi).value_or(page.size());
        budget.charge(size.width(), size.height(), {}, ++number);
    }
}

} // namespace

void transformar_a_grises(TPaginaImagen& page)
{
    if (page.isNull() || page.format() == QImage::Format_Grayscale8) {
        return;
    }
    page.redraw(binarization::toGray(page.image()));
    page.Params.BitsPerSample = 8;
    page.Params.SamplesPerPixel = 1;
}

void transformar_a_bw(TPaginaImagen& page)
{
    if (page.isNull()) {
        return;
    }
    page.redraw(binarization::toBlackAndWhite(page.image(), page.Params.DpiX));
    page.Params.BitsPerSample = 1;
    page.Params.SamplesPerPixel = 1;
}

void transformar_a_200_dpi(TPaginaImagen& page)
{
    const std::optional<QSize> paper = paperSizeAt(page, kCustomsDpi);
    if (paper && *paper != page.size()) {
        const PageWords* words = page.words();
        // The words and the reading raster are taken before setImage and put back after it, so
        // neither depends on what setImage leaves of them. Both are brought to the paper's size to
        // keep matching the new pixels.
        std::optional<PageWords> scaled =
            words ? std::optional(scaledWords(*words, *paper, kCustomsDpi)) : std::nullopt;
        const QImage reading = page.readingRaster();
        page.setImage(resampled(page.image(), *paper));
        if (scaled) {
            page.setWords(std::move(*scaled));
        }
        if (!reading.isNull()) {
            page.keepReadingRaster(resampled(reading, *paper));
        }
    }
    markAs200Dpi(page);
}

void markAs200Dpi(TPaginaImagen& page)
{
    page.Params.DpiX = kCustomsDpi;
    page.Params.DpiY = kCustomsDpi;
}

void checkConversionLimits(const TPaginasImagen& pages, bool atCustomsDpi)
{
    checkDocumentLimits(pages);
    // Pages must fit as they are and also at 200 dpi, since a page of lower resolution grows.
    if (atCustomsDpi) {
        chargeAtCustomsDpi(pages);
    }
}

void transformar_a_grises(TPaginasImagen& pages)
{
    checkConversionLimits(pages, false);
    for (TPaginaImagen& page : pages) {
        transformar_a_grises(page);
        page.pack();
    }
}

void transformar_a_bw(TPaginasImagen& pages)
{
    checkConversionLimits(pages, false);
    for (TPaginaImagen& page : pages) {
        transformar_a_bw(page);
        page.pack();
    }
}

void transformar_a_200_dpi(TPaginasImagen& pages)
{
    checkConversionLimits(pages, true);
    for (TPaginaImagen& page : pages) {
        transformar_a_200_dpi(page);
        page.pack();
    }
}

void markAs200Dpi(TPaginasImagen& pages)
{
    for (TPaginaImagen& page : pages) {
        markAs200Dpi(page);
    }
}

Refusable<> checkPages(const TPaginasImagen& pages, bool no_valida_BN, bool no_valida_resolucion)
{
    // The whole document passes this check before a resolution is looked at: a gray page 3 is
    // named ahead of a page 1 at 300 dpi.
    if (!no_valida_BN) {
        for (int i = 0; i < pages.count(); ++i) {
            const int bits = bitsPerPixel(pages.get_item(i));
            if (bits != 1) {
                return refuse(QStringLiteral("Pagina ") + formats::integer(i + 1) +
                              QStringLiteral(" - Imagen en ") + formats::integer(bits) +
                              QStringLiteral(" bits de color"));
            }
        }
    }
    if (!no_valida_resolucion) {
        for (int i = 0; i < pages.count(); ++i) {
            if (pages.get_item(i).Params.DpiX != kCustomsDpi) {
                return refuse(QStringLiteral("Pagina ") + formats::integer(i + 1) +
                              QStringLiteral(" - Resolucion distinta a 200 dpi"));
            }
        }
    }
    return {};
}

} // namespace tramidoc
