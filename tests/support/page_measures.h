#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tramidoc::test {

// Measures of a 1-bit page (Format_Mono, index 1 ink) taken apart from the program's own code.

inline bool isInk(const QImage& mono, int x, int y)
{
    return ((mono.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

// The angle of the page's lines, in degrees, clockwise positive, by the sharpness of its
// horizontal projection profile (the sum of squared differences of neighbouring rows),
// looked for within `range` degrees: to a hundredth of a degree.
inline double profileSkew(const QImage& mono, double range = 2.0)
{
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < mono.height(); ++y) {
        for (int x = 0; x < mono.width(); ++x) {
            if (isInk(mono, x, y)) {
                ink.emplace_back(x, y);
            }
        }
    }
    const double centre = mono.width() / 2.0;
    const auto sharpness = [&](double degrees) {
        const double slope = std::tan(degrees * std::numbers::pi / 180.0);
        const int extra = static_cast<int>(std::ceil(std::abs(slope) * mono.width())) + 2;
        std::vector<double> rows(static_cast<std::size_t>(mono.height() + 2 * extra), 0.0);
        for (const auto& [x, y] : ink) {
            const long row = std::lround(y - (x - centre) * slope) + extra;
            rows[static_cast<std::size_t>(row)] += 1;
        }
        double score = 0;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            score += (rows[i] - rows[i - 1]) * (rows[i] - rows[i - 1]);
        }
        return score;
    };
    const auto best = [&](double from, double to, double step) {
        double bestAngle = from;
        double bestScore = -1;
        for (double a = from; a <= to + step / 2; a += step) {
            const double score = sharpness(a);
            if (score > bestScore) {
                bestScore = score;
                bestAngle = a;
            }
        }
        return bestAngle;
    };
    const double coarse = best(-range, range, 0.1);
    return best(coarse - 0.1, coarse + 0.1, 0.01);
}

// The pixel F-measure of the page's ink against `drawn` (8-bit, 255 where ink was drawn, as big
// as the page), within `region`: `drawn` turned `degrees` about the page's centre first, so a
// page that kept a small skew is measured against ink at its angle, and shifted by the whole
// pixel (up to one each way) that fits the page best, since a page moved by a pixel reads the
// same.
inline double inkFMeasure(const QImage& mono, const QImage& drawn, QRect region, double degrees = 0)
{
    QImage truth = drawn;
    if (degrees != 0) {
        truth = QImage(drawn.size(), QImage::Format_Grayscale8);
        truth.fill(0);
        QPainter painter(&truth);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(drawn.width() / 2.0, drawn.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-drawn.width() / 2.0, -drawn.height() / 2.0);
        painter.drawImage(0, 0, drawn);
    }
    double best = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            double tp = 0;
            double fp = 0;
            double fn = 0;
            for (int y = region.top(); y <= region.bottom(); ++y) {
                const uchar* t = truth.constScanLine(y + dy);
                for (int x = region.left(); x <= region.right(); ++x) {
                    const bool black = isInk(mono, x, y);
                    const bool expected = t[x + dx] >= 128;
                    tp += black && expected ? 1 : 0;
                    fp += black && !expected ? 1 : 0;
                    fn += !black && expected ? 1 : 0;
                }
            }
            best = std::max(best, 2 * tp / (2 * tp + fp + fn));
        }
    }
    return best;
}

} // namespace tramidoc::test
