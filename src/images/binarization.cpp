/*
 * Turns page images into one-bit black and white. a_blanco_y_negro is the full path: it sizes a
 * window from the resolution, reduces the page to 8-bit grey and thresholds each pixel against its
 * neighbourhood with sauvola. otsu is the alternative with a single threshold for the whole page,
 * taken from the grey histogram. Both thresholders start from an all-white raster and set only the
 * ink bits.
 */
#include "images/binarization.h"

#include "images/document_pages.h"
#include "images/image_limits.h"

#include <array>
#include <cstring>
#include <vector>

namespace tramidoc::binarizacion {

namespace {

QImage monoVacio(QSize tamano)
{
    QImage mono(tamano, QImage::Format_Mono);
    // Index 0 is white and 1 is black, so a set bit means ink. The fill is needed because a new
    // QImage holds uninitialised pixels.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    return mono;
}

inline void marcarTinta(uchar* linea, int x)
{
    // Format_Mono keeps the leftmost pixel in the highest bit: x = 10 falls in byte 1 with mask
    // 0x80 >> 2 = 0x20.
    linea[x >> 3] = static_cast<uchar>(linea[x >> 3] | (0x80U >> (x & 7)));
}

} // namespace

QImage a_grises(const QImage& imagen)
{
    if (imagen.format() == QImage::Format_Grayscale8) {
        return imagen;
    }
    if (imagen.format() == QImage::Format_Mono || imagen.format() == QImage::Format_MonoLSB) {
        // Qt's own conversion of a mono raster honours its palette.
        return imagen.convertToFormat(QImage::Format_Grayscale8);
    }
    const QImage::Format formato = imagen.format();
    if (formato != QImage::Format_RGB888 && formato != QImage::Format_RGB32 &&
        formato != QImage::Format_ARGB32 && formato != QImage::Format_ARGB32_Premultiplied) {
        // Remaining formats are normalised first, because the loops below read only 3-byte RGB or
        // 32-bit QRgb pixels.
        return normalizar_raster(imagen).convertToFormat(QImage::Format_Grayscale8);
    }
    // Qt's own conversion goes through colour management and takes several times longer than
    // rendering a page; the classic luminance weights serve documents well.
    QImage gris(imagen.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < imagen.height(); ++y) {
        uchar* salida = gris.scanLine(y);
        if (formato == QImage::Format_RGB888) {
            const uchar* p = imagen.constScanLine(y);
            for (int x = 0; x < imagen.width(); ++x, p += 3) {
                // The weights add up to 32, so white stays exactly 255; they are the ones qGray
                // uses, which keeps both branches consistent.
                salida[x] = static_cast<uchar>((p[0] * 11 + p[1] * 16 + p[2] * 5) / 32);
            }
            continue;
        }
        const auto* p = reinterpret_cast<const QRgb*>(imagen.constScanLine(y));
        for (int x = 0; x < imagen.width(); ++x) {
            const QRgb c = p[x];
            // RGB32 has no meaningful alpha, so it is taken as opaque.
            const int alfa = formato == QImage::Format_RGB32 ? 255 : qAlpha(c);
            int valor = qGray(c);
            // Transparent parts lie on white paper.
            if (formato == QImage::Format_ARGB32) {
                // Premultiplied pixels already carry this scaling and must not get it twice. Grey
                // 200 at alpha 128 becomes 100, and the 127 of white paper added below gives 227.
                valor = valor * alfa / 255;
            }
            salida[x] = static_cast<uchar>(std::min(255, valor + 255 - alfa));
        }
    }
    return gris;
}

// Tries every grey as the split and keeps the one that sets the two groups' means furthest apart,
// weighted by their sizes. Expects a Grayscale8 image, one byte per pixel.
int umbral_otsu(const QImage& gris)
{
    std::array<quint64, 256> histograma{};
    for (int y = 0; y < gris.height(); ++y) {
        const uchar* linea = gris.constScanLine(y);
        for (int x = 0; x < gris.width(); ++x) {
            ++histograma[linea[x]];
        }
    }
    const double total = static_cast<double>(gris.width()) * gris.height();
    double sumaTotal = 0;
    for (int i = 0; i < 256; ++i) {
        sumaTotal += i * static_cast<double>(histograma[static_cast<std::size_t>(i)]);
    }
    double pesoFondo = 0;
    double sumaFondo = 0;
    double mejor = -1;
    // Stays at 127 when no split leaves pixels on both sides, as with an empty image or a single
    // tone.
    int umbral = 127;
    for (int t = 0; t < 256; ++t) {
        pesoFondo += static_cast<double>(histograma[static_cast<std::size_t>(t)]);
        if (pesoFondo == 0) {
            continue;
        }
        const double pesoFrente = total - pesoFondo;
        if (pesoFrente == 0) {
            break;
        }
        sumaFondo += t * static_cast<double>(histograma[static_cast<std::size_t>(t)]);
        const double media0 = sumaFondo / pesoFondo;
        const double media1 = (sumaTotal - sumaFondo) / pesoFrente;
        // Left undivided by the squared total, which is the same for every split and cannot change
        // the winner.
        const double entre = pesoFondo * pesoFrente * (media0 - media1) * (media0 - media1);
        // The strict comparison keeps the lowest of equal splits: with only greys 10 and 200
        // present, every t from 10 to 199 scores the same and 10 is returned.
        if (entre > mejor) {
            mejor = entre;
            umbral = t;
        }
    }
    return umbral;
}

QImage otsu(const QImage& gris)
{
    const int umbral = umbral_otsu(gris);
    QImage mono = monoVacio(gris.size());
    for (int y = 0; y < gris.height(); ++y) {
        const uchar* linea = gris.constScanLine(y);
        uchar* salida = mono.scanLine(y);
        for (int x = 0; x < gris.width(); ++x) {
            // The threshold itself counts as ink, matching umbral_otsu, where the dark group
            // includes t.
            if (linea[x] <= umbral) {
                marcarTinta(salida, x);
            }
        }
    }
    return mono;
}

// Compares each pixel with a threshold built from the mean and deviation of the window around it,
// so uneven lighting matters less than with one global threshold. The window slides by adding the
// row or column that enters and subtracting the one that leaves, so the cost per pixel does not
// grow with its size. Expects Grayscale8 input and a k that is not negative.
QImage sauvola(const QImage& gris, int ventana, double k)
{
    const int ancho = gris.width();
    const int alto = gris.height();
    QImage mono = monoVacio(gris.size());
    if (ancho == 0 || alto == 0) {
        return mono;
    }
    // A window wider than the page sees the whole page: no need for more, and the sums below
    // never index past it.
    const int radio = std::clamp(ventana / 2, 1, std::max(ancho, alto));
    // The R of the formula below, the usual value for the deviation's range in 8-bit grey.
    constexpr double kRango = 128.0;
    // Running sums per column over the rows of the window: memory grows with the width only.
    std::vector<qint64> sumaColumna(static_cast<std::size_t>(ancho), 0);
    std::vector<qint64> cuadradoColumna(static_cast<std::size_t>(ancho), 0);
    auto sumarFila = [&](int y, int signo) {
        const uchar* linea = gris.constScanLine(y);
        for (int x = 0; x < ancho; ++x) {
            const qint64 v = linea[x];
            sumaColumna[static_cast<std::size_t>(x)] += signo * v;
            cuadradoColumna[static_cast<std::size_t>(x)] += signo * v * v;
        }
    };
    // Loads one row short of the first window, since the main loop adds row y + radio itself. With
    // radio 15, rows 0 to 14 go in here, row 15 enters at y = 0, and row 0 leaves at y = 16.
    for (int y = 0; y < std::min(radio, alto); ++y) {
        sumarFila(y, 1);
    }
    for (int y = 0; y < alto; ++y) {
        if (y + radio < alto) {
            sumarFila(y + radio, 1);
        }
        if (y - radio - 1 >= 0) {
            sumarFila(y - radio - 1, -1);
        }
        // The window is cut at the page edges, so n must count real rows: with radio 15 on a tall
        // page, 16 at the top and 31 in the middle.
        const int filas = std::min(alto - 1, y + radio) - std::max(0, y - radio) + 1;
        qint64 suma = 0;
        qint64 cuadrados = 0;
        // The same priming across columns, restarted for each row because the column sums have
        // just changed.
        for (int x = 0; x < std::min(radio, ancho); ++x) {
            suma += sumaColumna[static_cast<std::size_t>(x)];
            cuadrados += cuadradoColumna[static_cast<std::size_t>(x)];
        }
        const uchar* linea = gris.constScanLine(y);
        uchar* salida = mono.scanLine(y);
        for (int x = 0; x < ancho; ++x) {
            if (x + radio < ancho) {
                suma += sumaColumna[static_cast<std::size_t>(x) + static_cast<std::size_t>(radio)];
                cuadrados +=
                    cuadradoColumna[static_cast<std::size_t>(x) + static_cast<std::size_t>(radio)];
            }
            if (x - radio - 1 >= 0) {
                suma -= sumaColumna[static_cast<std::size_t>(x - radio - 1)];
                cuadrados -= cuadradoColumna[static_cast<std::size_t>(x - radio - 1)];
            }
            const int columnas = std::min(ancho - 1, x + radio) - std::max(0, x - radio) + 1;
            // p <= m (1 + k (s / R - 1)) with m = S / n and s = sqrt(n Q - S^2) / n, multiplied
            // out so that no pixel needs a division or a square root.
            const double n = static_cast<double>(filas) * columnas;
            const double S = static_cast<double>(suma);
            const double exceso = linea[x] * n - S * (1.0 - k);
            // At or below m (1 - k) the pixel is ink whatever the deviation, which can only raise
            // the threshold.
            if (exceso <= 0) {
                marcarTinta(salida, x);
                continue;
            }
            const double dispersion = n * static_cast<double>(cuadrados) - S * S;
            // Both sides are non-negative here, so squaring keeps the order and removes the root.
            // Without dispersion the pixel stays paper: an even grey of 200 leaves an excess of 40
            // n at k = 0.2, while solid black has excess 0 and was inked above.
            if (dispersion > 0 &&
                exceso * exceso * kRango * kRango * n * n <= k * k * S * S * dispersion) {
                marcarTinta(salida, x);
            }
        }
    }
    return mono;
}

QImage a_blanco_y_negro(const QImage& imagen, int dpi)
{
    constexpr int kVentana200 = 31;
    constexpr double kK = 0.2;
    // Any resolution a page may carry, in 64 bits: the window is capped by the page size anyway.
    const qint64 escalada =
        dpi > 0 ? qint64{kVentana200} * std::min(dpi, kMaxDpi) / 200 : kVentana200;
    // The final bit makes the size odd, so the window centres on its pixel. 300 dpi gives 46, then
    // 47; 100 dpi gives 15; an unknown resolution keeps 31.
    const int ventana = static_cast<int>(std::max<qint64>(15, escalada)) | 1;
    if (imagen.isNull()) {
        return imagen;
    }
    if (imagen.format() == QImage::Format_Mono || imagen.format() == QImage::Format_MonoLSB) {
        // Already two-tone, so it is only normalised; thresholding again could alter strokes.
        return normalizar_raster(imagen);
    }
    return sauvola(a_grises(imagen), ventana, kK);
}

} // namespace tramidoc::binarizacion
