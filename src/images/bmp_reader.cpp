#include "images/bmp_reader.h"

#include "common/error.h"

#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tramidoc {

namespace {

constexpr qint64 kCabeceraArchivo = 14;
constexpr quint32 kCabeceraOs2 = 12;
constexpr quint32 kCabeceraWindows = 40;
constexpr quint32 kSinCompresion = 0;
constexpr quint32 kRle8 = 1;
constexpr quint32 kRle4 = 2;
constexpr quint32 kMascaras = 3;     // BI_BITFIELDS
constexpr quint32 kMascarasAlfa = 6; // BI_ALPHABITFIELDS
constexpr int kMaximoColores = 256;

struct Cabecera {
    qint64 inicioDatos = 0;
    qint64 tamanoInfo = 0;
    qint64 ancho = 0;
    qint64 alto = 0; // negative: the rows go from the top down
    int bits = 0;
    quint32 compresion = kSinCompresion;
    qint32 puntosMetroX = 0;
    qint32 puntosMetroY = 0;
    qint64 colores = 0; // palette entries
    qint64 bytesColor = 4;

    // Where the pixels start, as Qt's reader finds them: the header's offset, unless it points
    // inside the header or the palette.
    [[nodiscard]] qint64 inicioPixeles() const
    {
        qint64 mascaras = 0;
        if (tamanoInfo == kCabeceraWindows) {
            mascaras = compresion == kMascaras ? 12 : compresion == kMascarasAlfa ? 16 : 0;
        }
        return std::max(inicioDatos,
                        kCabeceraArchivo + tamanoInfo + mascaras + colores * bytesColor);
    }
};

Error danado(const QString& nombre, const QString& detalle)
{
    return Error(QStringLiteral("No se pudo leer la imagen \"") + nombre +
                 QStringLiteral("\": el archivo está dañado o incompleto (") + detalle +
                 QLatin1Char(')'));
}

Error cortado(const QString& nombre)
{
    return danado(nombre, QStringLiteral("termina antes del final de la imagen"));
}

// Nothing when the header is not one this program knows; Qt's reader then says why.
std::optional<Cabecera> leerCabecera(const QByteArray& b)
{
    auto u16 = [&](int en) { return qFromLittleEndian<quint16>(b.constData() + en); };
    auto i16 = [&](int en) { return qFromLittleEndian<qint16>(b.constData() + en); };
    auto u32 = [&](int en) { return qFromLittleEndian<quint32>(b.constData() + en); };
    auto i32 = [&](int en) { return qFromLittleEndian<qint32>(b.constData() + en); };
    if (b.size() < kCabeceraArchivo + 4 || !b.startsWith("BM")) {
        return std::nullopt;
    }
    Cabecera c;
    c.inicioDatos = u32(10);
    c.tamanoInfo = u32(14);
    if (c.tamanoInfo == kCabeceraOs2 && b.size() >= 26) {
        c.ancho = i16(18);
        c.alto = i16(20);
        c.bits = u16(24);
        c.bytesColor = 3;
    } else if (c.tamanoInfo >= kCabeceraWindows && b.size() >= 54) {
        c.ancho = i32(18);
        c.alto = i32(22);
        c.bits = u16(28);
        c.compresion = u32(30);
        c.puntosMetroX = i32(38);
        c.puntosMetroY = i32(42);
        c.colores = u32(46);
    } else {
        return std::nullopt;
    }
    if (c.bits <= 8 && c.colores == 0) {
        c.colores = qint64{1} << c.bits;
    }
    if (c.bits > 8) {
        c.colores = 0; // any palette of a true-colour file is skipped by the pixel offset
    }
    return c;
}

// Run-length data, bottom row first. Runs past the right edge are clipped; pixels that no run
// reaches (a jump, an early end of line or of bitmap) or that name no palette entry stay unset.
QImage decodificarRle(const QByteArray& datos, const Cabecera& c, const QList<QRgb>& paleta,
                      const QString& nombre)
{
    const bool rle4 = c.compresion == kRle4;
    QImage img(static_cast<int>(c.ancho), static_cast<int>(c.alto), QImage::Format_Indexed8);
    if (img.isNull()) {
        throw danado(nombre, QStringLiteral("imagen demasiado grande"));
    }
    img.fill(0);
    img.setColorTable(paleta);
    std::vector<bool> dado(static_cast<std::size_t>(c.ancho * c.alto), false);
    qsizetype i = 0;
    auto leerByte = [&]() -> int {
        if (i >= datos.size()) {
            throw cortado(nombre);
        }
        return static_cast<uchar>(datos[i++]);
    };
    qint64 x = 0;
    qint64 y = 0;
    auto poner = [&](int indice) {
        if (x < c.ancho && y < c.alto && indice < paleta.size()) {
            img.scanLine(static_cast<int>(c.alto - 1 - y))[x] = static_cast<uchar>(indice);
            dado[static_cast<std::size_t>(y * c.ancho + x)] = true;
        }
        ++x;
    };
    bool fin = false;
    while (!fin && y < c.alto) {
        const int n = leerByte();
        const int v = leerByte();
        if (n > 0) {
            for (int k = 0; k < n; ++k) {
                poner(rle4 ? (k % 2 == 0 ? v >> 4 : v & 0x0F) : v);
            }
        } else if (v == 0) {
            x = 0;
            ++y;
        } else if (v == 1) {
            fin = true;
        } else if (v == 2) {
            const int dx = leerByte();
            const int dy = leerByte();
            x = std::min(x + dx, c.ancho);
            y += dy;
        } else {
            int par = 0;
            for (int k = 0; k < v; ++k) {
                if (!rle4) {
                    poner(leerByte());
                } else if (k % 2 == 0) {
                    par = leerByte();
                    poner(par >> 4);
                } else {
                    poner(par & 0x0F);
                }
            }
            const int bytes = rle4 ? (v + 1) / 2 : v;
            if (bytes % 2 == 1 && i < datos.size()) {
                ++i; // runs are padded to 16 bits
            }
        }
    }

    qsizetype sinDar = std::count(dado.begin(), dado.end(), false);
    if (sinDar == 0) {
        return img;
    }
    // Paper white where the file gives nothing.
    const QRgb kBlanco = qRgb(255, 255, 255);
    QList<QRgb> tabla = paleta;
    qsizetype blanco = tabla.indexOf(kBlanco);
    if (blanco < 0 && tabla.size() < kMaximoColores) {
        tabla.append(kBlanco);
        blanco = tabla.size() - 1;
        img.setColorTable(tabla);
    }
    if (blanco < 0) {
        img = img.convertToFormat(QImage::Format_RGB888);
    }
    for (qint64 fila = 0; fila < c.alto && sinDar > 0; ++fila) {
        for (qint64 columna = 0; columna < c.ancho; ++columna) {
            if (dado[static_cast<std::size_t>(fila * c.ancho + columna)]) {
                continue;
            }
            const int xi = static_cast<int>(columna);
            const int yi = static_cast<int>(c.alto - 1 - fila);
            if (blanco >= 0) {
                img.scanLine(yi)[xi] = static_cast<uchar>(blanco);
            } else {
                img.setPixel(xi, yi, kBlanco);
            }
            --sinDar;
        }
    }
    return img;
}

QImage leerRle(QIODevice& dispositivo, qint64 origen, const Cabecera& c, const QString& nombre)
{
    if (c.bits != (c.compresion == kRle4 ? 4 : 8) || c.ancho <= 0 || c.alto <= 0 ||
        c.colores > kMaximoColores) {
        throw danado(nombre, QStringLiteral("compresión RLE no válida"));
    }
    if (!dispositivo.seek(origen + kCabeceraArchivo + c.tamanoInfo)) {
        throw cortado(nombre);
    }
    const QByteArray bytesPaleta = dispositivo.read(c.colores * c.bytesColor);
    if (bytesPaleta.size() != c.colores * c.bytesColor) {
        throw cortado(nombre);
    }
    QList<QRgb> paleta;
    for (qint64 k = 0; k < c.colores; ++k) {
        const auto* p = reinterpret_cast<const uchar*>(bytesPaleta.constData() + k * c.bytesColor);
        paleta.append(qRgb(p[2], p[1], p[0]));
    }
    if (!dispositivo.seek(origen + c.inicioPixeles())) {
        throw cortado(nombre);
    }
    // A well-formed stream takes at most two bytes a pixel and two an end of line; past that
    // it only repeats itself, and the rest is not read.
    const qint64 maximo = 2 * c.ancho * c.alto + 2 * c.alto + 1024;
    const QByteArray datos = dispositivo.read(maximo);
    QImage img = decodificarRle(datos, c, paleta, nombre);
    img.setDotsPerMeterX(c.puntosMetroX);
    img.setDotsPerMeterY(c.puntosMetroY);
    return img;
}

} // namespace

QImage readBmp(QIODevice& dispositivo, const QString& nombre, PixelBudget& presupuesto)
{
    const qint64 origen = dispositivo.pos();
    const std::optional<Cabecera> c = leerCabecera(dispositivo.peek(kCabeceraArchivo + 40));
    if (c) {
        presupuesto.charge(std::abs(c->ancho), std::abs(c->alto), nombre, 1);
        if (c->compresion == kRle8 || c->compresion == kRle4) {
            return leerRle(dispositivo, origen, *c, nombre);
        }
        if ((c->compresion == kSinCompresion || c->compresion == kMascaras ||
             c->compresion == kMascarasAlfa) &&
            c->colores <= kMaximoColores && c->bits > 0 && c->bits <= 32) {
            const qint64 bytesFila = (std::abs(c->ancho) * c->bits + 31) / 32 * 4;
            if (dispositivo.size() - origen < c->inicioPixeles() + bytesFila * std::abs(c->alto)) {
                throw cortado(nombre);
            }
        }
    }
    QImageReader lector(&dispositivo, "bmp");
    lector.setDecideFormatFromContent(false);
    QImage imagen;
    if (!lector.read(&imagen) || imagen.isNull()) {
        throw danado(nombre, lector.errorString());
    }
    if (!c) {
        presupuesto.charge(imagen.width(), imagen.height(), nombre, 1);
    }
    return imagen;
}

} // namespace tramidoc
