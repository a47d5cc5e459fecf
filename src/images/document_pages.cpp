#include "images/document_pages.h"

#include <QPainter>

namespace tramidoc {

namespace {

const QRgb kBlanco = qRgb(255, 255, 255);
const QRgb kNegro = qRgb(0, 0, 0);

// Index 0 white, 1 black, whatever palette the source had: the darker entry is the ink.
QImage monoConTintaEnUno(QImage imagen)
{
    imagen = imagen.convertToFormat(QImage::Format_Mono);
    const QList<QRgb> tabla = imagen.colorTable();
    const int gris0 = !tabla.isEmpty() ? qGray(tabla[0]) : 255;
    const int gris1 = tabla.size() > 1 ? qGray(tabla[1]) : 255 - gris0;
    if (gris0 < gris1) {
        imagen.invertPixels();
    }
    imagen.setColorTable({kBlanco, kNegro});
    return imagen;
}

} // namespace

int bits_por_pixel(const TPaginaImagen& pagina)
{
    switch (pagina.Img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_Grayscale16: return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32: return 24;
    default: return pagina.Img.depth();
    }
}

QImage normalizar_raster(QImage imagen)
{
    if (imagen.isNull()) {
        return imagen;
    }
    switch (imagen.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return monoConTintaEnUno(std::move(imagen));
    case QImage::Format_Grayscale8: return imagen;
    case QImage::Format_Grayscale16: return imagen.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_Indexed8:
        if (imagen.allGray()) {
            return imagen.convertToFormat(QImage::Format_Grayscale8);
        }
        break;
    case QImage::Format_RGB888: return imagen;
    default: break;
    }
    if (imagen.hasAlphaChannel()) {
        QImage papel(imagen.size(), QImage::Format_RGB888);
        papel.fill(Qt::white);
        QPainter pintor(&papel);
        pintor.drawImage(0, 0, imagen);
        pintor.end();
        return papel;
    }
    return imagen.convertToFormat(QImage::Format_RGB888);
}

TPaginaImagen& TPaginasImagen::add()
{
    paginas_.emplace_back();
    return paginas_.back();
}

TPaginaImagen& TPaginasImagen::add(TPaginaImagen pagina)
{
    paginas_.push_back(std::move(pagina));
    return paginas_.back();
}

} // namespace tramidoc
