#pragma once

#include "raster/document_pages.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <random>

namespace tramidoc::test {

// A page with no text: a photograph-like picture of soft shapes over the whole A4 sheet at
// 200 dpi, printed in halftone (ordered dots) or dithered (diffused dots), as a scanned photo
// comes out in black and white; `gray` keeps it in gray.
inline TPaginaImagen photoPage(unsigned seed, bool ordered, bool gray = false)
{
    constexpr int kWidth = 1654;
    constexpr int kHeight = 2339;
    QImage picture(kWidth, kHeight, QImage::Format_RGB888);
    picture.fill(Qt::white);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(0, kWidth);
    std::uniform_int_distribution<int> y(0, kHeight);
    std::uniform_int_distribution<int> radius(80, 700);
    std::uniform_int_distribution<int> level(0, 230);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    for (int shape = 0; shape < 40; ++shape) {
        const QPointF centre(x(random), y(random));
        const int r = radius(random);
        QRadialGradient shade(centre, r);
        const int dark = level(random);
        shade.setColorAt(0, QColor(dark, dark, dark, 220));
        shade.setColorAt(1, QColor(dark, dark, dark, 0));
        painter.setBrush(shade);
        painter.drawEllipse(centre, r, r * 0.8);
    }
    painter.end();
    const QImage shades = picture.convertToFormat(QImage::Format_Grayscale8);
    TPaginaImagen page(
        gray ? shades
             : normalizeRaster(shades.convertToFormat(
                   QImage::Format_Mono, ordered ? Qt::OrderedDither : Qt::DiffuseDither)),
        PageParams{.DpiX = 200, .DpiY = 200, .BitsPerSample = gray ? 8 : 1});
    return page;
}

} // namespace tramidoc::test
