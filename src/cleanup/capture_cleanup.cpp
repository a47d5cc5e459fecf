/*
 * Cleans scanned pages and turns them straight. Both entry points take border and specks away on a
 * 1-bit copy and measure the skew there, where dirt cannot mislead it. cleanUpPage follows the
 * rules and handles only 1-bit pages; straightenPage takes any format and changes nothing but the
 * angle. When a step yields no raster or no trusted angle, the image is not turned.
 */
#include "cleanup/capture_cleanup.h"

#include "cleanup/blank_page.h"
#include "cleanup/leptonica_pix.h"
#include "cleanup/page_cleanup.h"
#include "cleanup/skew.h"
#include "raster/binarization.h"

#include <QPainter>

#include <optional>

namespace tramidoc {

namespace {

// A gray or colour raster turned about its centre by `degrees` (clockwise, as Leptonica's
// angles), white brought in at the corners.
QImage turnedSmoothly(const QImage& image, double degrees)
{
    QImage turned(image.size(), image.format());
    turned.fill(Qt::white);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The centre moves to the origin, turns and moves back: on a 1000 by 600 image the point
    // (500,300) stays put.
    painter.translate(turned.width() / 2.0, turned.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-turned.width() / 2.0, -turned.height() / 2.0);
    painter.drawImage(0, 0, image);
    painter.end();
    return turned;
}

} // namespace

void cleanUpPage(TPaginaImagen& page, const CleanupRules& rules)
{
    if (!rules.any() || page.format() != QImage::Format_Mono) {
        return;
    }
    const PixPtr original = toPix(page.image());
    if (!original) {
        return;
    }
    const int dpi = page.Params.DpiX;
    const PixPtr unbordered = withoutBorder(*original, dpi);
    if (!unbordered) {
        return;
    }
    // Made even when limpiar is off, because the blank test and the skew need it.
    PixPtr cleaned = withoutSpecks(*unbordered, dpi);
    if (!cleaned) {
        return;
    }
    if (rules.quitar_blancas && page.blank == BlankPage::No && isSurelyBlank(*cleaned, dpi)) {
        page.blank = BlankPage::Proposed;
    }
    // Borrowed pointer: original, cleaned and rotated own the rasters and must outlive it.
    Pix* result = rules.limpiar ? cleaned.get() : original.get();
    PixPtr rotated;
    std::optional<double> angle;
    if (rules.enderezar) {
        if ((angle = trustedSkew(*cleaned))) {
            rotated = rotatedPage(*result, *angle);
            if (rotated) {
                result = rotated.get();
            }
        }
    }
    // Specks and border go in place; a turned page's words are no longer where they were, and
    // its reading copy turns with it.
    if (rotated) {
        // Fetched before setImage replaces the page's image, then turned by the same angle so that
        // both stay aligned.
        const QImage reading = page.readingRaster();
        page.setImage(fromPix(*result));
        if (!reading.isNull() && angle) {
            page.keepReadingRaster(turnedSmoothly(reading, *angle));
        }
    } else if (result != original.get()) {
        page.redraw(fromPix(*result));
    }
}

bool straightenPage(TPaginaImagen& page)
{
    if (page.isNull()) {
        return false;
    }
    const QImage image = page.image();
    const bool mono = image.format() == QImage::Format_Mono;
    const PixPtr original =
        toPix(mono ? image : binarization::toBlackAndWhite(image, page.Params.DpiX));
    // A null at any stage passes down the chain and ends as no angle.
    const PixPtr unbordered = original ? withoutBorder(*original, page.Params.DpiX) : nullptr;
    const PixPtr cleaned = unbordered ? withoutSpecks(*unbordered, page.Params.DpiX) : nullptr;
    const std::optional<double> angle = cleaned ? trustedSkew(*cleaned) : std::nullopt;
    if (!angle) {
        return false;
    }
    if (mono) {
        const PixPtr rotated = rotatedPage(*original, *angle);
        if (!rotated) {
            return false;
        }
        page.setImage(fromPix(*rotated));
        return true;
    }
    // The black and white copy served only for measuring; the turn is applied to the gray or
    // colour image itself.
    page.setImage(normalizeRaster(turnedSmoothly(image, *angle)));
    return true;
}

} // namespace tramidoc
