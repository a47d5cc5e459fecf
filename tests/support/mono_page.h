#pragma once

#include "raster/document_pages.h"

#include <QImage>
#include <QPainter>

namespace tramidoc::test {

// A 1-bit page of `size` at 200 dpi, white but for a black `block`.
inline TPaginaImagen monoPage(QSize size, QRect block)
{
    QImage gray(size, QImage::Format_Grayscale8);
    gray.fill(255);
    QPainter(&gray).fillRect(block, Qt::black);
    TPaginaImagen page;
    page.setImage(normalizeRaster(gray.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)));
    page.Params.DpiX = 200;
    page.Params.DpiY = 200;
    return page;
}

} // namespace tramidoc::test
