/*
 * Builds one QImage from the raw bytes of a scanned page, which arrive either as a single gray or
 * RGB frame or as three separate colour planes. It validates the reported geometry first, works
 * out the height from the data received, then copies row by row.
 */
#include "images/scanner_frame.h"

#include "common/error.h"
#include "images/image_limits.h"

#include <algorithm>
#include <cstring>

namespace tramidoc {

QImage rasterFromFrames(const SANE_Parameters& p, const QByteArray& datos,
                        const std::vector<QByteArray>& planos)
{
    const qint64 ancho = p.pixels_per_line;
    const qint64 bytesLinea = p.bytes_per_line;
    if (ancho <= 0 || bytesLinea <= 0) {
        throw Error(QStringLiteral("el escáner no informó el tamaño de la imagen"));
    }
    // A non-empty `planos` takes precedence over the format in `p`, which then describes just one
    // colour frame, and `datos` is not read.
    const bool tresPasadas = !planos.empty();
    if (tresPasadas && planos.size() != 3) {
        throw Error(QStringLiteral("el escáner entregó una imagen en color incompleta"));
    }
    const int profundidad = p.depth;
    const bool gris = !tresPasadas && p.format == SANE_FRAME_GRAY;
    const bool color = !tresPasadas && p.format == SANE_FRAME_RGB;
    QImage::Format formato = QImage::Format_Invalid;
    if (gris && profundidad == 1) {
        formato = QImage::Format_Mono;
    } else if (gris && profundidad == 8) {
        formato = QImage::Format_Grayscale8;
    } else if (gris && profundidad == 16) {
        formato = QImage::Format_Grayscale16;
    } else if ((color || tresPasadas) && profundidad == 8) {
        formato = QImage::Format_RGB888;
    } else if ((color || tresPasadas) && profundidad == 16) {
        // Three 16-bit planes are reduced to 8 bits per sample, while a single 16-bit RGB frame
        // keeps its full depth.
        formato = tresPasadas ? QImage::Format_RGB888 : QImage::Format_RGBX64;
    }
    if (formato == QImage::Format_Invalid) {
        throw Error(QStringLiteral("formato de imagen del escáner no soportado"));
    }
    // What one line needs: a line said to be shorter would make every row read the next one.
    const qint64 bytesNecesarios = (ancho * (color ? 3 : 1) * profundidad + 7) / 8;
    // For 1700 bilevel points the need is (1700 + 7) / 8 = 213 bytes. Separate planes count one
    // sample per point, as each holds one colour.
    if (bytesLinea < bytesNecesarios) {
        throw Error(QStringLiteral("el escáner informó líneas más cortas que sus puntos"));
    }
    // Integer division drops an unfinished last line: 2000 bytes at 213 per line give 9 rows. With
    // planes, the shortest sets the height.
    qint64 lineasRecibidas = datos.size() / bytesLinea;
    if (tresPasadas) {
        lineasRecibidas = std::min({planos[0].size() / bytesLinea, planos[1].size() / bytesLinea,
                                    planos[2].size() / bytesLinea});
    }
    // The stated height can only shorten the image, never make it read beyond the data; without
    // one, the data decides.
    const qint64 alto = p.lines > 0 ? std::min<qint64>(p.lines, lineasRecibidas) : lineasRecibidas;
    if (alto <= 0) {
        throw Error(QStringLiteral("el escáner no entregó datos"));
    }
    if (ancho > kMaxPagePixels || ancho * alto > kMaxPagePixels) {
        throw Error(QStringLiteral("imagen demasiado grande"));
    }
    QImage img(static_cast<int>(ancho), static_cast<int>(alto), formato);
    if (img.isNull()) {
        throw Error(QStringLiteral("imagen demasiado grande"));
    }
    if (formato == QImage::Format_Mono) {
        // SANE's bilevel: 1 is black, as in a min-is-white TIFF.
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    const int bytesMuestra = profundidad / 8;
    // Rows are copied one by one because the two sides pad differently: 213 bytes of bilevel data
    // sit in a 216-byte QImage row.
    for (qint64 y = 0; y < alto; ++y) {
        uchar* destino = img.scanLine(static_cast<int>(y));
        if (tresPasadas) {
            for (qint64 x = 0; x < ancho; ++x) {
                for (std::size_t c = 0; c < 3; ++c) {
                    const char* muestra = planos[c].constData() + y * bytesLinea + x * bytesMuestra;
                    quint16 valor = static_cast<uchar>(*muestra);
                    if (bytesMuestra == 2) {
                        std::memcpy(&valor, muestra, 2); // host order, as SANE sends it
                        // Keeps the high byte, so 0xABCD becomes 0xAB.
                        valor = static_cast<quint16>(valor >> 8);
                    }
                    destino[3 * x + static_cast<qint64>(c)] = static_cast<uchar>(valor);
                }
            }
            continue;
        }
        const char* origen = datos.constData() + y * bytesLinea;
        if (formato == QImage::Format_RGBX64) {
            auto* pixeles = reinterpret_cast<quint16*>(destino);
            for (qint64 x = 0; x < ancho; ++x) {
                // Three 16-bit samples fill the first 6 bytes of an 8-byte pixel; the fourth is
                // set to full opacity.
                std::memcpy(pixeles + 4 * x, origen + 6 * x, 6);
                pixeles[4 * x + 3] = 0xFFFF;
            }
        } else {
            std::memcpy(destino, origen, static_cast<std::size_t>(bytesNecesarios));
        }
    }
    return img;
}

} // namespace tramidoc
