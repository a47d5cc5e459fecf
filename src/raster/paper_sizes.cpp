#include "raster/paper_sizes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tramidoc {

namespace {

// Sides in inches, the short one first.
struct Paper {
    double shortSide;
    double longSide;
};

constexpr Paper kA4{8.27, 11.69};
constexpr Paper kLetter{8.5, 11.0};
constexpr Paper kLegal{8.5, 14.0};
// The largest sheets of an office: A3 is the wider, Tabloid the longer.
constexpr Paper kLargest{11.69, 17.0};

// Scanners add or trim a margin around the sheet; 5 % covers their scan areas.
constexpr double kScanAreaSlack = 1.05;
// A page that lost its label still has exactly the pixels of its sheet, give or take a few.
constexpr double kLabelSlack = 0.02;

bool near(double value, double target)
{
    return std::abs(value - target) <= target * kLabelSlack;
}

} // namespace

bool isDefaultLabel(const TPaginaImagen& page, int dpi)
{
    const int stated = page.Params.DpiX;
    if ((stated != 72 && stated != 96) || page.Params.DpiY != stated || page.isNull()) {
        return false;
    }
    const double shortSide = std::min(page.width(), page.height());
    const double longSide = std::max(page.width(), page.height());
    return std::ranges::any_of(std::array{kA4, kLetter, kLegal}, [&](const Paper& paper) {
        return near(shortSide, paper.shortSide * dpi) && near(longSide, paper.longSide * dpi);
    });
}

std::optional<QSize> paperSizeAt(const TPaginaImagen& page, int dpi)
{
    const int dpiX = page.Params.DpiX;
    const int dpiY = page.Params.DpiY;
    if (dpiX <= 0 || dpiY <= 0 || page.isNull() || isDefaultLabel(page, dpi)) {
        return std::nullopt;
    }
    const double width = static_cast<double>(page.width()) / dpiX;
    const double height = static_cast<double>(page.height()) / dpiY;
    if (std::min(width, height) > kLargest.shortSide * kScanAreaSlack ||
        std::max(width, height) > kLargest.longSide * kScanAreaSlack) {
        return std::nullopt;
    }
    return QSize(std::max(1, static_cast<int>(std::lround(width * dpi))),
                 std::max(1, static_cast<int>(std::lround(height * dpi))));
}

} // namespace tramidoc
