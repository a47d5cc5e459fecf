#include "cleanup/capture_cleanup.h"

#include "cleanup/blank_page.h"
#include "cleanup/leptonica_pix.h"
#include "cleanup/page_cleanup.h"
#include "cleanup/skew.h"
#include "raster/binarization.h"

#include <QPainter>

namespace tramidoc {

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
    PixPtr cleaned = withoutSpecks(*unbordered, dpi);
    if (!cleaned) {
        return;
    }
    if (rules.quitar_blancas && page.blank == BlankPage::No && isSurelyBlank(*cleaned, dpi)) {
        page.blank = BlankPage::Proposed;
    }
    Pix* result = rules.limpiar ? cleaned.get() : original.get();
    PixPtr rotated;
    if (rules.enderezar) {
        if (const auto angle = trustedSkew(*cleaned)) {
            rotated = rotatedPage(*result, *angle);
            if (rotated) {
                result = rotated.get();
            }
        }
    }
    // Specks and border go in place; a turned page's words are no longer where they were.
    if (rotated) {
        page.setImage(fromPix(*result));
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
    QImage turned(image.size(), image.format());
    turned.fill(Qt::white);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(turned.width() / 2.0, turned.height() / 2.0);
    painter.rotate(*angle); // clockwise, as Leptonica's angles
    painter.translate(-turned.width() / 2.0, -turned.height() / 2.0);
    painter.drawImage(0, 0, image);
    painter.end();
    page.setImage(normalizeRaster(std::move(turned)));
    return true;
}

} // namespace tramidoc
