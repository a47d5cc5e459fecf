/*
 * Bounds the pixels, pages and resolution a document may have, throwing Error with a message in
 * Spanish when one is exceeded. A budget fixes its limit when constructed and keeps a running
 * total, so the pages of one document must be charged to the same object. checkDocumentLimits
 * charges existing pages to a fresh budget, while the resolution check keeps no state.
 */
#include "raster/image_limits.h"

#include "common/error.h"
#include "common/formats.h"
#include "common/settings_store.h"

#include <algorithm>
#include <cmath>

namespace tramidoc {

namespace {

constexpr qint64 kPixelsPerMegapixel = 1000000;

// Turns the setting from megapixels into pixels, so 4000 becomes 4,000,000,000. Blank text, words,
// zero, negatives and numbers too long for 64 bits all fall back to the default.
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
    return std::min(megapixels, kLargest) * kPixelsPerMegapixel;
}

// How messages name the pages' source: a file or a scanner by its name, else the document.
QString ofSource(const QString& source)
{
    return source.isEmpty() ? QStringLiteral("del documento")
                            : QStringLiteral("de \"") + source + QLatin1Char('"');
}

QString subjectOf(const QString& source)
{
    return source.isEmpty() ? QStringLiteral("El documento")
                            : QLatin1Char('"') + source + QLatin1Char('"');
}

} // namespace

PixelBudget::PixelBudget() : limit_(configuredLimit())
{
}

void PixelBudget::charge(qint64 width, qint64 height, const QString& source, int number)
{
    // Negative sides count as zero, so that a bad header cannot lower the running total.
    width = std::max<qint64>(width, 0);
    height = std::max<qint64>(height, 0);
    // Each side is bounded first, so that the product cannot overflow.
    const bool huge = width > kMaxPagePixels || height > kMaxPagePixels;
    // One more than the maximum stands for any oversized side and makes the test below fail, even
    // if the other side is zero.
    const qint64 pixels = huge ? kMaxPagePixels + 1 : width * height;
    if (pixels > kMaxPagePixels) {
        throw Error(QStringLiteral("La página ") + formats::integer(number) + QLatin1Char(' ') +
                    ofSource(source) + QStringLiteral(" es demasiado grande (") +
                    formats::integer(width) + QStringLiteral(" x ") + formats::integer(height) +
                    QStringLiteral(" puntos; el máximo por página es ") +
                    formats::integer(kMaxPagePixels / kPixelsPerMegapixel) +
                    QStringLiteral(" megapíxeles)"));
    }
    // Reaching the limit exactly is allowed: with a limit of 10 and 6 used, a page of 4 fits and a
    // page of 5 is refused.
    if (used_ + pixels > limit_) {
        throw Error(subjectOf(source) + QStringLiteral(" supera en la página ") +
                    formats::integer(number) + QStringLiteral(" el máximo de ") +
                    formats::integer(limit_ / kPixelsPerMegapixel) +
                    QStringLiteral(" megapíxeles por documento (ajuste IMAGENES/MAX_MEGAPIXELES)"));
    }
    // Added after both checks, so a refused page leaves the total as it was.
    used_ += pixels;
}

// Pages are numbered from 1 for the messages. If one is refused, those before it stay charged.
void PixelBudget::charge(const TPaginasImagen& pages, const QString& source)
{
    int number = 0;
    for (const TPaginaImagen& page : pages) {
        charge(page.width(), page.height(), source, ++number);
    }
}

void checkDocumentLimits(const TPaginasImagen& pages)
{
    if (pages.count() > kMaxPages) {
        throw Error(QStringLiteral("El documento tiene ") + formats::integer(pages.count()) +
                    QStringLiteral(" páginas; el máximo por documento es ") +
                    formats::integer(kMaxPages));
    }
    // The setting is read anew on each call, and the empty source makes messages speak of the
    // document itself.
    PixelBudget().charge(pages, {});
}

int checkedResolution(double dpi, const QString& source)
{
    // NaN needs its own test because comparing it with anything is false; positive infinity is
    // caught by the maximum.
    if (std::isnan(dpi) || dpi > kMaxDpi) {
        throw Error(subjectOf(source) + QStringLiteral(" declara una resolución no válida (") +
                    (std::isnan(dpi) ? QStringLiteral("?") : formats::decimal(std::round(dpi))) +
                    QStringLiteral(" dpi; el máximo es ") + formats::integer(kMaxDpi) +
                    QStringLiteral(")"));
    }
    if (!(dpi > 0)) {
        return 0;
    }
    // Rounds to the nearest whole number: 203.2 gives 203 and 299.5 gives 300, while 0.4 gives 0
    // and so reads as no resolution.
    return static_cast<int>(std::lround(dpi));
}

} // namespace tramidoc
