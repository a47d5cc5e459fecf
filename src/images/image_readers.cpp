#include "images/image_readers.h"

#include "common/error.h"
#include "images/binarization.h"
#include "images/bmp_reader.h"
#include "images/image_limits.h"
#include "images/tiff_codec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <poppler-qt6.h>

#include <cmath>
#include <memory>

namespace tramidoc {

namespace {

constexpr qsizetype kBytesCabecera = 1024;

Error noReconocido(const QString& nombre)
{
    return Error(QStringLiteral("El archivo \"") + nombre +
                 QStringLiteral("\" no es una imagen de un formato conocido (TIFF, JPEG, BMP, "
                                "GIF o PDF)"));
}

Error danado(const QString& nombre, const QString& detalle)
{
    QString texto = QStringLiteral("No se pudo leer la imagen \"") + nombre +
                    QStringLiteral("\": el archivo está dañado o incompleto");
    if (!detalle.isEmpty()) {
        texto += QStringLiteral(" (") + detalle + QStringLiteral(")");
    }
    return Error(texto);
}

Error demasiadasPaginas(const QString& nombre, int total)
{
    return Error(QStringLiteral("El archivo \"") + nombre + QStringLiteral("\" tiene ") +
                 QString::number(total) + QStringLiteral(" páginas; el máximo por documento es ") +
                 QString::number(kMaximoPaginas));
}

int dpiDe(int puntosPorMetro, const QString& nombre)
{
    return checkedResolution(puntosPorMetro * 0.0254, nombre);
}

TPaginaImagen paginaDe(QImage imagen, const QString& nombre, int compresionOrigen)
{
    TPaginaImagen pagina;
    pagina.Params.DpiX = dpiDe(imagen.dotsPerMeterX(), nombre);
    pagina.Params.DpiY = dpiDe(imagen.dotsPerMeterY(), nombre);
    pagina.Img = normalizar_raster(std::move(imagen));
    const bool mono = pagina.Img.format() == QImage::Format_Mono;
    const bool gris = pagina.Img.format() == QImage::Format_Grayscale8;
    pagina.Params.BitsPerSample = mono ? 1 : 8;
    pagina.Params.SamplesPerPixel = mono || gris ? 1 : 3;
    pagina.Params.Compression = compresionOrigen;
    return pagina;
}

// Charged from the header before decoding; after it when the reader cannot tell the size.
bool leerCargado(QImageReader& lector, QImage& imagen, PixelBudget& presupuesto,
                 const QString& nombre, int numero)
{
    const QSize tamano = lector.size();
    if (tamano.isValid()) {
        presupuesto.charge(tamano.width(), tamano.height(), nombre, numero);
    }
    if (!lector.read(&imagen) || imagen.isNull()) {
        return false;
    }
    if (!tamano.isValid()) {
        presupuesto.charge(imagen.width(), imagen.height(), nombre, numero);
    }
    return true;
}

// JPEG, BMP and GIF through Qt's readers (BMP checked first); a GIF gives one page per frame.
void leerConQt(QIODevice& dispositivo, FormatoImagen formato, const QString& nombre,
               const ReceptorPaginas& receptor)
{
    PixelBudget presupuesto;
    if (formato == FormatoImagen::Bmp) {
        receptor(paginaDe(readBmp(dispositivo, nombre, presupuesto), nombre, compresion::kNinguna),
                 1, 1);
        return;
    }
    QImageReader lector(&dispositivo, formato == FormatoImagen::Jpeg ? "jpeg" : "gif");
    lector.setDecideFormatFromContent(false);
    lector.setAutoTransform(true);
    if (formato == FormatoImagen::Jpeg) {
        QImage imagen;
        if (!leerCargado(lector, imagen, presupuesto, nombre, 1)) {
            throw danado(nombre, lector.errorString());
        }
        receptor(paginaDe(std::move(imagen), nombre, compresion::kJpeg), 1, 1);
        return;
    }
    const int total = std::max(1, lector.imageCount());
    if (total > kMaximoPaginas) {
        throw demasiadasPaginas(nombre, total);
    }
    int numero = 0;
    while (numero < total) {
        QImage imagen;
        if (!leerCargado(lector, imagen, presupuesto, nombre, numero + 1)) {
            if (numero == 0) {
                throw danado(nombre, lector.errorString());
            }
            break; // a truncated animation keeps the frames that were whole
        }
        ++numero;
        receptor(paginaDe(std::move(imagen), nombre, compresion::kNinguna), numero, total);
    }
}

void silenciarPoppler(const QString&, const QVariant&)
{
}

void leerPdf(std::unique_ptr<Poppler::Document> documento, const QString& nombre,
             const ReceptorPaginas& receptor)
{
    if (!documento) {
        throw danado(nombre, {});
    }
    if (documento->isLocked()) {
        throw Error(QStringLiteral("El PDF \"") + nombre +
                    QStringLiteral("\" está protegido con contraseña y no se puede leer"));
    }
    const int total = documento->numPages();
    if (total <= 0) {
        throw Error(QStringLiteral("El PDF \"") + nombre + QStringLiteral("\" no tiene páginas"));
    }
    if (total > kMaximoPaginas) {
        throw demasiadasPaginas(nombre, total);
    }
    documento->setRenderHint(Poppler::Document::Antialiasing, true);
    documento->setRenderHint(Poppler::Document::TextAntialiasing, true);
    PixelBudget presupuesto;
    for (int i = 0; i < total; ++i) {
        std::unique_ptr<Poppler::Page> pagina = documento->page(i);
        if (!pagina) {
            throw danado(nombre, {});
        }
        const QSizeF puntos = pagina->pageSizeF();
        // In double first: a page can state any size, and only sane ones become integers.
        const double ancho = std::ceil(puntos.width() / 72.0 * kDpiPdf);
        const double alto = std::ceil(puntos.height() / 72.0 * kDpiPdf);
        const double lado = static_cast<double>(kMaxPagePixels) + 1;
        presupuesto.charge(
            static_cast<qint64>(std::isfinite(ancho) ? std::clamp(ancho, 0.0, lado) : lado),
            static_cast<qint64>(std::isfinite(alto) ? std::clamp(alto, 0.0, lado) : lado), nombre,
            i + 1);
        // Gray, then the program's threshold: Poppler's own 1-bit output is broken here.
        QImage imagen = pagina->renderToImage(kDpiPdf, kDpiPdf);
        if (imagen.isNull()) {
            throw danado(nombre, {});
        }
        TPaginaImagen resultado;
        resultado.Img = binarizacion::a_grises(imagen);
        imagen = QImage();
        resultado.Params.DpiX = kDpiPdf;
        resultado.Params.DpiY = kDpiPdf;
        resultado.Params.BitsPerSample = 8;
        resultado.Params.SamplesPerPixel = 1;
        resultado.Params.Compression = compresion::kNinguna;
        receptor(std::move(resultado), i + 1, total);
    }
}

void prepararLectores()
{
    static const bool listo = [] {
        Poppler::setDebugErrorFunction(silenciarPoppler, QVariant());
        QImageReader::setAllocationLimit(static_cast<int>(kMaximoBytesRaster / (1024LL * 1024)));
        return true;
    }();
    (void)listo;
}

} // namespace

FormatoImagen detectar_formato(const QByteArray& cabecera)
{
    if (cabecera.startsWith(QByteArrayLiteral("II*\0")) ||
        cabecera.startsWith(QByteArrayLiteral("MM\0*")) ||
        cabecera.startsWith(QByteArrayLiteral("II+\0")) ||
        cabecera.startsWith(QByteArrayLiteral("MM\0+"))) {
        return FormatoImagen::Tiff;
    }
    if (cabecera.startsWith(QByteArrayLiteral("\xFF\xD8\xFF"))) {
        return FormatoImagen::Jpeg;
    }
    if (cabecera.startsWith(QByteArrayLiteral("GIF87a")) ||
        cabecera.startsWith(QByteArrayLiteral("GIF89a"))) {
        return FormatoImagen::Gif;
    }
    if (cabecera.startsWith(QByteArrayLiteral("BM")) && cabecera.size() >= 14) {
        return FormatoImagen::Bmp;
    }
    // PDF readers accept a few bytes of junk before the header; so do we.
    if (cabecera.left(kBytesCabecera).contains(QByteArrayLiteral("%PDF-"))) {
        return FormatoImagen::Pdf;
    }
    return FormatoImagen::Desconocido;
}

void leer_imagenes(const QString& archivo, const ReceptorPaginas& receptor)
{
    prepararLectores();
    QFile entrada(archivo);
    if (!entrada.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("No se pudo abrir archivo \"") + archivo +
                    QStringLiteral("\": ") + entrada.errorString());
    }
    const FormatoImagen formato = detectar_formato(entrada.peek(kBytesCabecera));
    switch (formato) {
    case FormatoImagen::Tiff:
        entrada.close();
        tiff::leer_archivo(archivo, receptor);
        return;
    case FormatoImagen::Pdf:
        entrada.close();
        leerPdf(Poppler::Document::load(archivo), archivo, receptor);
        return;
    case FormatoImagen::Jpeg:
    case FormatoImagen::Bmp:
    case FormatoImagen::Gif: leerConQt(entrada, formato, archivo, receptor); return;
    case FormatoImagen::Desconocido: break;
    }
    throw noReconocido(archivo);
}

void leer_imagenes(const QByteArray& datos, const QString& nombre, const ReceptorPaginas& receptor)
{
    prepararLectores();
    const FormatoImagen formato = detectar_formato(datos.left(kBytesCabecera));
    switch (formato) {
    case FormatoImagen::Tiff: tiff::leer_datos(datos, nombre, receptor); return;
    case FormatoImagen::Pdf:
        leerPdf(Poppler::Document::loadFromData(datos), nombre, receptor);
        return;
    case FormatoImagen::Jpeg:
    case FormatoImagen::Bmp:
    case FormatoImagen::Gif: {
        QBuffer buffer;
        buffer.setData(datos);
        buffer.open(QIODevice::ReadOnly);
        leerConQt(buffer, formato, nombre, receptor);
        return;
    }
    case FormatoImagen::Desconocido: break;
    }
    throw noReconocido(nombre);
}

} // namespace tramidoc
