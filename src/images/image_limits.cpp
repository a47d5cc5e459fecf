/*
 * Enforces the limits on pixels per page, pixels per document, page count and resolution, raising
 * Error with a message for the user. A PixelBudget takes its limit from the settings when it is
 * built and adds up the pages charged to it, so one budget has to serve one document from its
 * first page to its last.
 */
#include "images/image_limits.h"

#include "common/error.h"
#include "common/formats.h"
#include "common/settings_store.h"

#include <algorithm>
#include <cmath>

namespace tramidoc {

namespace {

constexpr qint64 kPixelsPerMegapixel = 1000000;

// An empty setting, text that is not a number, zero and negatives all give the default. A setting
// of 250 gives 250,000,000 pixels.
qint64 configuredLimit()
{
    bool ok = false;
    const qint64 megapixels =
        leo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"))
            .trimmed()
            .toLongLong(&ok);
    // Past this the product below would overflow; no machine holds that many pixels anyway.
    constexpr qint64 kLargest = qint64{1} << 40;
    if (!ok || megapixels <= 0) {
        return kDefaultDocumentMegapixels * kPixelsPerMegapixel;
    }
    // The largest product, 2^40 * 10^6, is about 1.1e18 and fits the 9.2e18 of a qint64.
    return std::min(megapixels, kLargest) * kPixelsPerMegapixel;
}

// How messages name the pages' source: a file or a scanner by its name, else the document.
QString deOrigen(const QString& origen)
{
    return origen.isEmpty() ? QStringLiteral("del documento")
                            : QStringLiteral("de \"") + origen + QLatin1Char('"');
}

QString sujeto(const QString& origen)
{
    return origen.isEmpty() ? QStringLiteral("El documento")
                            : QLatin1Char('"') + origen + QLatin1Char('"');
}

} // namespace

PixelBudget::PixelBudget() : limit_(configuredLimit())
{
}

void PixelBudget::charge(qint64 ancho, qint64 alto, const QString& origen, int numero)
{
    // Negative sides count as zero, so a page cannot give pixels back to the budget.
    ancho = std::max<qint64>(ancho, 0);
    alto = std::max<qint64>(alto, 0);
    // Each side is bounded first, so that the product cannot overflow.
    const bool enorme = ancho > kMaxPagePixels || alto > kMaxPagePixels;
    // One pixel over the maximum is enough to reach the throw below, whose message still shows the
    // sides themselves.
    const qint64 pixels = enorme ? kMaxPagePixels + 1 : ancho * alto;
    if (pixels > kMaxPagePixels) {
        throw Error(QStringLiteral("La página ") + formats::integer(numero) + QLatin1Char(' ') +
                    deOrigen(origen) + QStringLiteral(" es demasiado grande (") +
                    formats::integer(ancho) + QStringLiteral(" x ") + formats::integer(alto) +
                    QStringLiteral(" puntos; el máximo por página es ") +
                    formats::integer(kMaxPagePixels / kPixelsPerMegapixel) +
                    QStringLiteral(" megapíxeles)"));
    }
    if (used_ + pixels > limit_) {
        throw Error(sujeto(origen) + QStringLiteral(" supera en la página ") +
                    formats::integer(numero) + QStringLiteral(" el máximo de ") +
                    formats::integer(limit_ / kPixelsPerMegapixel) +
                    QStringLiteral(" megapíxeles por documento (ajuste IMAGENES/MAX_MEGAPIXELES)"));
    }
    // Reached only by a page that passed both checks: a refused one leaves the total as it was.
    used_ += pixels;
}

void PixelBudget::charge(const TPaginasImagen& paginas, const QString& origen)
{
    int numero = 0;
    for (const TPaginaImagen& pagina : paginas) {
        charge(pagina.Img.width(), pagina.Img.height(), origen, ++numero);
    }
}

void checkDocumentLimits(const TPaginasImagen& paginas)
{
    if (paginas.count() > kMaximoPaginas) {
        throw Error(QStringLiteral("El documento tiene ") + formats::integer(paginas.count()) +
                    QStringLiteral(" páginas; el máximo por documento es ") +
                    formats::integer(kMaximoPaginas));
    }
    // A new budget, so pixels charged to another one while reading do not count here. The empty
    // source makes the messages speak of "el documento".
    PixelBudget().charge(paginas, {});
}

int checkedResolution(double dpi, const QString& origen)
{
    // NaN compares false with everything and needs its own test; infinity is caught by the
    // comparison.
    if (std::isnan(dpi) || dpi > kMaxDpi) {
        throw Error(sujeto(origen) + QStringLiteral(" declara una resolución no válida (") +
                    (std::isnan(dpi) ? QStringLiteral("?") : formats::decimal(std::round(dpi))) +
                    QStringLiteral(" dpi; el máximo es ") + formats::integer(kMaxDpi) +
                    QStringLiteral(")"));
    }
    // Zero and negatives become 0, and so does 0.3 by the rounding below; 199.9996 becomes 200.
    if (!(dpi > 0)) {
        return 0;
    }
    return static_cast<int>(std::lround(dpi));
}

} // namespace tramidoc
