#include "cleanup/page_orientation.h"

#include "cleanup/leptonica_pix.h"
#include "cleanup/page_cleanup.h"
#include "cleanup/tesseract_orientation.h"
#include "raster/binarization.h"

#include <QTransform>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tramidoc {

namespace {

// A page whose resolution is not given is taken as the import rules make it.
constexpr int kDefaultDpi = 200;
// The check reads text at 150 to 200 dpi, where both detectors are made to work, and a page
// costs a quarter of its 300 dpi self.
constexpr int kLargestWorkingDpi = 200;
constexpr int kLeastWorkingDpi = 100;

// Leptonica's ascender counts: the normalised difference of ascenders up and down, read as is
// and turned a quarter. Its own decision needs 8 and a ratio of 2.5 between the two readings;
// an upright page is taken on that alone only well beyond it.
constexpr double kLeptonicaDecides = 8.0;
constexpr double kLeptonicaRatio = 2.5;
constexpr double kLeptonicaSureUpright = 15.0;
constexpr double kLeptonicaSureRatio = 4.0;
// Tesseract's margin of its best orientation over the next. On real invoices and receipts
// its right answers stand at 1.5 to 15 and its wrong ones below 3.5: from 5 it decides alone,
// from 1 it is a lean that the batch may confirm.
constexpr double kTesseractSure = 5.0;
constexpr double kTesseractLeans = 1.0;
// A page undecided whose working copy is smaller than half an A4 sheet at 200 dpi is looked at
// again at twice the resolution.
constexpr qint64 kLargestEnlarged = qint64{1654} * 2339 / 2;

struct WorkingPage {
    PixPtr pix;
    int dpi = kDefaultDpi;
};

// The page as 1 bit at 150 to 200 dpi (`enlarged`: twice that), without the scanner's black
// border.
WorkingPage workingCopy(const QImage& page, int dpi, bool enlarged)
{
    WorkingPage work;
    work.dpi = dpi >= kLeastWorkingDpi ? dpi : kDefaultDpi;
    const int largest = enlarged ? 2 * kLargestWorkingDpi : kLargestWorkingDpi;
    if (page.format() == QImage::Format_Mono) {
        work.pix = toPix(page);
        while (work.pix && work.dpi > largest + largest / 2) {
            // Any ink of four pixels keeps a thin stroke.
            work.pix = PixPtr(pixReduceRankBinary2(work.pix.get(), 1, nullptr));
            work.dpi /= 2;
        }
        if (work.pix && enlarged && work.dpi <= kLargestWorkingDpi) {
            work.pix = PixPtr(pixExpandBinaryReplicate(work.pix.get(), 2, 2));
            work.dpi *= 2;
        }
    } else {
        QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
        const int target = enlarged ? std::min(largest, 2 * work.dpi) : largest;
        if (work.dpi != target && (enlarged || work.dpi > target)) {
            const QSize size(
                std::max(1, static_cast<int>(qint64{gray.width()} * target / work.dpi)),
                std::max(1, static_cast<int>(qint64{gray.height()} * target / work.dpi)));
            gray = gray.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            work.dpi = target;
        }
        work.pix = toPix(binarization::toBlackAndWhite(gray, work.dpi));
    }
    if (work.pix) {
        if (PixPtr unbordered = withoutBorder(*work.pix, work.dpi)) {
            work.pix = std::move(unbordered);
        }
    }
    return work;
}

// Leptonica's reading: the turns its counts point to, and whether they decide them at
// `least` with `ratio` between the two readings; nothing when too few ascenders were counted.
struct LeptonicaLean {
    int clockwiseTurns = 0;
    double strength = 0;
    double ratio = 0;
    [[nodiscard]] bool decides(double least, double leastRatio) const
    {
        return strength >= least && ratio >= leastRatio;
    }
};

std::optional<LeptonicaLean> leptonicaLean(Pix& page)
{
    l_float32 up = 0;
    l_float32 left = 0;
    if (pixOrientDetect(&page, &up, &left, 0, 0) != 0 || (up == 0 && left == 0)) {
        return std::nullopt;
    }
    const double upright = std::abs(up);
    const double sideways = std::abs(left);
    LeptonicaLean lean;
    if (upright >= sideways) {
        lean.clockwiseTurns = up > 0 ? 0 : 2;
        lean.strength = upright;
        lean.ratio = sideways > 0 ? upright / sideways : upright;
    } else {
        // Ascenders pointing left: the page is turned a quarter clockwise to stand them up.
        lean.clockwiseTurns = left > 0 ? 1 : 3;
        lean.strength = sideways;
        lean.ratio = upright > 0 ? sideways / upright : sideways;
    }
    return lean;
}

OrientationFinding decided(int clockwiseTurns)
{
    return {clockwiseTurns == 0 ? PageOrientation::Upright : PageOrientation::Turned,
            clockwiseTurns};
}

// Tesseract's answer weighed with Leptonica's: Tesseract sure and not contradicted, or both
// agreeing, decide; a weaker answer is a lean.
OrientationFinding judged(const std::optional<LeptonicaLean>& leptonica,
                          const std::optional<TesseractOrientation>& tesseract)
{
    const bool leptonicaDecides =
        leptonica && leptonica->decides(kLeptonicaDecides, kLeptonicaRatio);
    if (tesseract && tesseract->confidence >= kTesseractLeans) {
        const bool agreed =
            leptonicaDecides && leptonica->clockwiseTurns == tesseract->clockwiseTurns;
        const bool contradicted =
            leptonicaDecides && leptonica->clockwiseTurns != tesseract->clockwiseTurns;
        if (agreed || (!contradicted && tesseract->confidence >= kTesseractSure)) {
            return decided(tesseract->clockwiseTurns);
        }
        return {PageOrientation::Unsure, tesseract->clockwiseTurns};
    }
    if (leptonicaDecides) {
        return {PageOrientation::Unsure, leptonica->clockwiseTurns};
    }
    return {};
}

} // namespace

OrientationFinding findOrientation(const QImage& page, int dpi)
{
    if (page.isNull()) {
        return {};
    }
    prepareLeptonica();
    const WorkingPage work = workingCopy(page, dpi, false);
    if (!work.pix) {
        return {};
    }
    const std::optional<LeptonicaLean> leptonica = leptonicaLean(*work.pix);
    if (leptonica && leptonica->clockwiseTurns == 0 &&
        leptonica->decides(kLeptonicaSureUpright, kLeptonicaSureRatio)) {
        return decided(0);
    }
    const OrientationFinding first = judged(leptonica, tesseractOrientation(*work.pix, work.dpi));
    if (first.found == PageOrientation::Upright || first.found == PageOrientation::Turned ||
        qint64{pixGetWidth(work.pix.get())} * pixGetHeight(work.pix.get()) > kLargestEnlarged) {
        return first;
    }
    // Small print (a shop receipt) is too small for Tesseract's classifier at 200 dpi.
    const WorkingPage larger = workingCopy(page, dpi, true);
    const OrientationFinding second =
        larger.pix ? judged(leptonica, tesseractOrientation(*larger.pix, larger.dpi))
                   : OrientationFinding{};
    // The larger look decides only what the first leant to.
    if (first.found == PageOrientation::Unsure &&
        (second.found == PageOrientation::Upright || second.found == PageOrientation::Turned) &&
        second.clockwiseTurns == first.clockwiseTurns) {
        return second;
    }
    return first;
}

void putUpright(TPaginaImagen& page)
{
    if (page.isNull()) {
        return;
    }
    const OrientationFinding found = findOrientation(page.image(), page.Params.DpiX);
    if (found.found == PageOrientation::Turned) {
        turnPage(page, found.clockwiseTurns);
        return;
    }
    page.orientation = found.found;
    page.clockwiseTurns = found.found == PageOrientation::Unsure ? found.clockwiseTurns : 0;
}

void turnPage(TPaginaImagen& page, int clockwiseTurns)
{
    const int turns = ((clockwiseTurns % 4) + 4) % 4;
    if (turns != 0 && !page.isNull()) {
        const QImage image = page.image();
        const PixPtr pix = image.format() == QImage::Format_Mono ? toPix(image) : nullptr;
        const PixPtr turned = pix ? PixPtr(pixRotateOrth(pix.get(), turns)) : nullptr;
        if (turned) {
            page.setImage(fromPix(*turned));
        } else {
            page.setImage(normalizeRaster(
                image.transformed(QTransform().rotate(90.0 * turns), Qt::FastTransformation)));
        }
        if (turns % 2 == 1) {
            std::swap(page.Params.DpiX, page.Params.DpiY);
        }
    }
    page.orientation = PageOrientation::Turned;
    page.clockwiseTurns = turns;
}

std::vector<int> settleUnsurePages(TPaginasImagen& pages)
{
    std::array<int, 4> decidedTurns{};
    int decidedPages = 0;
    for (const TPaginaImagen& page : pages) {
        if (page.orientation == PageOrientation::Upright) {
            ++decidedTurns[0];
            ++decidedPages;
        } else if (page.orientation == PageOrientation::Turned) {
            ++decidedTurns.at(static_cast<std::size_t>(page.clockwiseTurns % 4));
            ++decidedPages;
        }
    }
    const auto* const most = std::max_element(decidedTurns.begin(), decidedTurns.end());
    const int batchTurns = static_cast<int>(most - decidedTurns.begin());
    // Three of four decided pages, and the page's own lean besides: two pieces of evidence.
    std::vector<int> turned;
    if (batchTurns == 0 || decidedPages == 0 || *most * 4 < decidedPages * 3) {
        return turned;
    }
    for (int i = 0; i < pages.count(); ++i) {
        TPaginaImagen& page = pages.get_item(i);
        if (page.orientation == PageOrientation::Unsure && page.clockwiseTurns == batchTurns) {
            turnPage(page, batchTurns);
            page.pack();
            turned.push_back(i);
        }
    }
    return turned;
}

QString turnText(int clockwiseTurns)
{
    switch (((clockwiseTurns % 4) + 4) % 4) {
    case 1: return QStringLiteral("90° a la derecha");
    case 2: return QStringLiteral("180°");
    case 3: return QStringLiteral("90° a la izquierda");
    default: return QStringLiteral("0°");
    }
}

} // namespace tramidoc
