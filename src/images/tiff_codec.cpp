/*
 * Encodes a document's pages into a multi-page TIFF and decodes a TIFF from a file or from memory
 * back into pages. Both directions go through libtiff, which reaches memory through a set of
 * callbacks over one small stream object. Writing checks the whole document first, then normalizes
 * each page, sets its tags and writes it as a single strip. Reading walks the directories in file
 * order and hands each decoded page to a receiver before the next one is decoded. libtiff's error
 * text is collected per call and ends up in the thrown Error.
 */
#include "images/tiff_codec.h"

#include "common/error.h"
#include "images/binarization.h"
#include "images/image_limits.h"

#include <QFile>
#include <QSaveFile>

#include <tiffio.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tramidoc::tiff {

namespace {

// A TIFF held in memory, for TIFFClientOpen: read-only over caller's bytes, or growing a buffer.
struct Flujo {
    // Borrowed bytes of the caller, used when escritura is null; they must outlive the TIFF
    // handle.
    const char* lectura = nullptr;
    // Target buffer when writing, not owned. Its being non-null is what marks the stream as
    // writable.
    QByteArray* escritura = nullptr;
    // Logical length in bytes. In write mode it keeps step with the size of the buffer, since
    // writes and seeks past the end grow both.
    qint64 tamano = 0;
    // In read mode a seek may leave this beyond tamano; leerFlujo then delivers nothing.
    qint64 posicion = 0;
};

// Copies at most what is left and returns that count, so a short read tells libtiff that the data
// ended. With tamano 100 and posicion 90, a request for 20 bytes copies 10. Write streams can be
// read too, since libtiff may go back to what it has already written.
tmsize_t leerFlujo(thandle_t h, void* destino, tmsize_t n)
{
    auto* f = static_cast<Flujo*>(h);
    const char* base = f->escritura ? f->escritura->constData() : f->lectura;
    // Clamped at zero because a seek past the end would otherwise give a negative count.
    const qint64 disponible = std::max<qint64>(0, f->tamano - f->posicion);
    const qint64 cuantos = std::min<qint64>(n, disponible);
    if (cuantos > 0) {
        std::memcpy(destino, base + f->posicion, static_cast<std::size_t>(cuantos));
    }
    f->posicion += cuantos;
    return static_cast<tmsize_t>(cuantos);
}

// Writes at the current position, growing the buffer only when the end is passed. Overwriting 4
// bytes at position 8 of a 100-byte buffer leaves 100 bytes and the position at 12; libtiff goes
// back like this to fill in offsets. A read-only stream answers -1, the failure value.
tmsize_t escribirFlujo(thandle_t h, void* origen, tmsize_t n)
{
    auto* f = static_cast<Flujo*>(h);
    if (!f->escritura) {
        return -1;
    }
    const qint64 fin = f->posicion + n;
    if (fin > f->escritura->size()) {
        f->escritura->resize(fin);
    }
    std::memcpy(f->escritura->data() + f->posicion, origen, static_cast<std::size_t>(n));
    f->posicion = fin;
    f->tamano = std::max(f->tamano, fin);
    return n;
}

// toff_t is unsigned, so a backward move arrives as a huge number and the cast to qint64 turns it
// negative again: -10 from SEEK_END in 100 bytes gives 90. A target before the start returns -1
// and leaves the position where it was.
toff_t moverFlujo(thandle_t h, toff_t desplazamiento, int desde)
{
    auto* f = static_cast<Flujo*>(h);
    qint64 nueva = static_cast<qint64>(desplazamiento);
    if (desde == SEEK_CUR) {
        nueva += f->posicion;
    } else if (desde == SEEK_END) {
        nueva += f->tamano;
    }
    if (nueva < 0) {
        return static_cast<toff_t>(-1);
    }
    // Seeking past the end while writing fills the gap with zeros at once, so escribirFlujo never
    // leaves uninitialized bytes between the old end and the new data.
    if (f->escritura && nueva > f->escritura->size()) {
        f->escritura->resize(nueva, '\0');
        f->tamano = nueva;
    }
    f->posicion = nueva;
    return static_cast<toff_t>(nueva);
}

// Nothing to release: the stream and its bytes belong to whoever opened the TIFF. Zero reports
// success.
int cerrarFlujo(thandle_t)
{
    return 0;
}

toff_t tamanoFlujo(thandle_t h)
{
    return static_cast<toff_t>(static_cast<Flujo*>(h)->tamano);
}

// Gives libtiff direct access to the caller's bytes when reading, which spares the copies through
// leerFlujo. A write buffer is refused with 0, because a later resize may move it and leave the
// mapped pointer dangling.
int mapearFlujo(thandle_t h, void** base, toff_t* tamano)
{
    auto* f = static_cast<Flujo*>(h);
    if (f->escritura) {
        return 0;
    }
    *base = const_cast<char*>(f->lectura);
    *tamano = static_cast<toff_t>(f->tamano);
    return 1;
}

// The mapping was only a borrowed pointer, so there is nothing to undo.
void desmapearFlujo(thandle_t, void*, toff_t)
{
}

// Keeps libtiff's last error for the message; warnings (unknown tags and the like) are dropped
// instead of going to standard error.
struct Diagnostico {
    // Each error overwrites the one before it; empty means that libtiff has reported none.
    QString ultimoError;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Formats the message into a fixed buffer, cutting it at 511 characters plus the terminator, and
// prefixes the libtiff module when there is one. Returning 1 marks the error as handled, so
// libtiff does not pass it on to its global handler.
int anotarError(TIFF*, void* usuario, const char* modulo, const char* formato, va_list args)
{
    std::array<char, 512> texto{};
    std::vsnprintf(texto.data(), texto.size(), formato, args);
    auto* diagnostico = static_cast<Diagnostico*>(usuario);
    diagnostico->ultimoError =
        modulo ? QString::fromUtf8(modulo) + QStringLiteral(": ") + QString::fromUtf8(texto.data())
               : QString::fromUtf8(texto.data());
    return 1;
}
#pragma GCC diagnostic pop

int callarAviso(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Closing a handle in write mode also flushes pending data, so the stream behind it must still
// exist when this runs.
struct CerrarTiff {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, CerrarTiff>;

// Owns the open options for one TIFFOpenExt or TIFFClientOpenExt call. libtiff copies the settings
// into the handle, so this object may go once the open returns, but the Diagnostico it points to
// must outlive the handle, which goes on reporting errors there.
struct Opciones {
    explicit Opciones(Diagnostico& diagnostico) : opciones(TIFFOpenOptionsAlloc())
    {
        TIFFOpenOptionsSetErrorHandlerExtR(opciones, anotarError, &diagnostico);
        TIFFOpenOptionsSetWarningHandlerExtR(opciones, callarAviso, nullptr);
        // Caps any single allocation inside libtiff, so a damaged size or count field makes the
        // read fail instead of asking for huge amounts of memory.
        TIFFOpenOptionsSetMaxSingleMemAlloc(opciones, static_cast<tmsize_t>(kMaximoBytesRaster));
    }
    ~Opciones() { TIFFOpenOptionsFree(opciones); }
    Opciones(const Opciones&) = delete;
    Opciones& operator=(const Opciones&) = delete;
    Opciones(Opciones&&) = delete;
    Opciones& operator=(Opciones&&) = delete;
    TIFFOpenOptions* opciones;
};

// Opens a TIFF over a Flujo. The handle keeps the addresses of flujo and diagnostico, so callers
// declare both before the TiffPtr: locals are destroyed in reverse order, and the close then still
// finds them. The result is null when libtiff cannot open the stream.
TiffPtr abrirFlujo(Flujo& flujo, const char* modo, Diagnostico& diagnostico)
{
    Opciones opciones(diagnostico);
    return TiffPtr(TIFFClientOpenExt("memoria", modo, &flujo, leerFlujo, escribirFlujo, moverFlujo,
                                     cerrarFlujo, tamanoFlujo, mapearFlujo, desmapearFlujo,
                                     opciones.opciones));
}

// --- writing ----------------------------------------------------------------------------------

void escribirResolucion(TIFF* t, const TParametrosPagina& p)
{
    // Both values must be positive, otherwise no resolution tag is written at all and the page
    // stays without a stated resolution.
    if (p.DpiX > 0 && p.DpiY > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(p.DpiX));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(p.DpiY));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

// Sets the tags that bilevel and deeper pages share. numero counts from zero here, as the
// PAGENUMBER tag does, while error messages count from one.
void cabeceraComun(TIFF* t, const QImage& img, int numero, int total)
{
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(img.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(img.height()));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(numero),
                 static_cast<uint16_t>(total));
    // One strip per page: the whole page is one Group 4 run, as fax readers expect.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(img.height()));
}

// The rows packed without Qt's 32-bit line padding, as one strip.
QByteArray filasEmpaquetadas(const QImage& img, qsizetype bytesFila)
{
    // bytesFila is the packed length, which may be shorter than Qt's line. An RGB row 5 pixels
    // wide takes 15 bytes, but Qt stores it in 16; copying whole Qt lines would shift each
    // following row.
    QByteArray tira(bytesFila * img.height(), Qt::Uninitialized);
    for (int y = 0; y < img.height(); ++y) {
        std::memcpy(tira.data() + y * bytesFila, img.constScanLine(y),
                    static_cast<std::size_t>(bytesFila));
    }
    return tira;
}

// Writes the page's data as strip 0, then closes its directory. TIFFWriteDirectory starts an empty
// directory for the next page, so all tags must be set before this call and set again for each
// page.
void escribirTira(TIFF* t, const QByteArray& tira, Diagnostico& diagnostico)
{
    if (TIFFWriteEncodedStrip(t, 0, const_cast<char*>(tira.constData()), tira.size()) < 0 ||
        !TIFFWriteDirectory(t)) {
        throw Error(QStringLiteral("No se pudo escribir la imagen TIFF: ") +
                    diagnostico.ultimoError);
    }
}

// Writes one Group 4 page. The bits go out as they stand, without a look at the image's color
// table, so a set bit must mean black to agree with MINISWHITE.
void escribirPaginaMono(TIFF* t, const QImage& mono, const TParametrosPagina& p, int numero,
                        int total, Diagnostico& diagnostico)
{
    cabeceraComun(t, mono, numero, total);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    escribirResolucion(t, p);
    // Rounds up to whole bytes: 10 pixels need (10 + 7) / 8 = 2 bytes.
    escribirTira(t, filasEmpaquetadas(mono, (mono.width() + 7) / 8), diagnostico);
}

void verificarNoVacia(const TPaginaImagen& pagina, int numero)
{
    if (pagina.Img.isNull() || pagina.Img.width() == 0 || pagina.Img.height() == 0) {
        throw Error(QStringLiteral("Pagina ") + QString::number(numero) +
                    QStringLiteral(" - Imagen vacía"));
    }
}

// Shared encoder of both public writers. With conservarProfundidad false each page becomes 1-bit
// Group 4; with true only pages that normalize to Format_Mono do, and the rest keep 8 bits per
// sample. An exception on any page discards the whole buffer, so a caller never receives part of a
// document.
QByteArray escribir(const TPaginasImagen& paginas, bool conservarProfundidad)
{
    if (paginas.empty()) {
        throw Error(QStringLiteral("El documento no tiene páginas"));
    }
    checkDocumentLimits(paginas);
    // salida, flujo and diagnostico are declared before the handle because closing it, also while
    // an exception unwinds, can still write and report through them.
    QByteArray salida;
    Flujo flujo;
    flujo.escritura = &salida;
    Diagnostico diagnostico;
    TiffPtr t = abrirFlujo(flujo, "w", diagnostico);
    if (!t) {
        throw Error(QStringLiteral("No se pudo crear la imagen TIFF: ") + diagnostico.ultimoError);
    }
    const int total = paginas.count();
    for (int i = 0; i < total; ++i) {
        const TPaginaImagen& pagina = paginas.get_item(i);
        verificarNoVacia(pagina, i + 1);
        const QImage normal = normalizar_raster(pagina.Img);
        if (normal.format() == QImage::Format_Mono || !conservarProfundidad) {
            escribirPaginaMono(t.get(), binarizacion::a_blanco_y_negro(normal, pagina.Params.DpiX),
                               pagina.Params, i, total, diagnostico);
            continue;
        }
        // A page that gets here is written as 8-bit gray or as three bytes per pixel, so
        // normalizar_raster must return a packed RGB raster whenever it returns neither Mono nor
        // Grayscale8.
        const bool gris = normal.format() == QImage::Format_Grayscale8;
        cabeceraComun(t.get(), normal, i, total);
        TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, gris ? 1 : 3);
        TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, gris ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        // The compression recorded with the page may not suit this raster. Group 4, for instance,
        // codes only 1-bit pixels, so a gray page that carries it is written with LZW.
        int compresionPagina = pagina.Params.Compression;
        if (compresionPagina != compresion::kNinguna && compresionPagina != compresion::kLzw &&
            compresionPagina != compresion::kDeflate && compresionPagina != compresion::kPackBits) {
            compresionPagina = compresion::kLzw;
        }
        TIFFSetField(t.get(), TIFFTAG_COMPRESSION, compresionPagina);
        // The predictor tag belongs to the LZW and Deflate codecs, so it can be set only after the
        // compression has selected one of them. It stores differences between neighboring pixels,
        // which usually compress better.
        if (compresionPagina == compresion::kLzw || compresionPagina == compresion::kDeflate) {
            TIFFSetField(t.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        escribirResolucion(t.get(), pagina.Params);
        escribirTira(t.get(), filasEmpaquetadas(normal, qsizetype{normal.width()} * (gris ? 1 : 3)),
                     diagnostico);
    }
    // The handle must be closed before the buffer is returned, since the close may still write
    // through the callbacks and change both salida and flujo.tamano.
    t.reset();
    salida.resize(flujo.tamano);
    return salida;
}

// --- reading ----------------------------------------------------------------------------------

[[noreturn]] void danado(const QString& nombre, const Diagnostico& diagnostico)
{
    QString texto = QStringLiteral("El archivo \"") + nombre +
                    QStringLiteral("\" no es una imagen TIFF válida o está dañado");
    if (!diagnostico.ultimoError.isEmpty()) {
        texto += QStringLiteral(" (") + diagnostico.ultimoError + QStringLiteral(")");
    }
    throw Error(texto);
}

// Converts a stored resolution to dots per inch: 80 per centimeter becomes 80 * 2.54 = 203.2. The
// result passes through checkedResolution, which gets the file name as well.
int aDpi(float valor, uint16_t unidad, const QString& nombre)
{
    // "No unit" is what many tools write for dots per inch: read it as inches.
    const double porPulgada =
        unidad == RESUNIT_CENTIMETER ? static_cast<double>(valor) * 2.54 : valor;
    return checkedResolution(porPulgada, nombre);
}

// Decodes the current directory into a QImage by one of two routes. Plain 1-bit or 8-bit gray
// strips are read line by line; tiles, color, other depths, several samples or another orientation
// go through libtiff's RGBA conversion. Either route ends in danado when the raster cannot be
// allocated or the decoding fails.
QImage leerRaster(TIFF* t, uint32_t ancho, uint32_t alto, const QString& nombre,
                  const Diagnostico& diagnostico)
{
    uint16_t bits = 1;
    uint16_t muestras = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t orientacion = ORIENTATION_TOPLEFT;
    uint16_t fotometria = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &muestras);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientacion);
    // Without a photometric tag, 1-bit data is taken as min-is-white, the fax convention, and
    // other depths as min-is-black. The choice is stored in the handle too, so that the RGBA
    // conversion works from the same interpretation.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &fotometria)) {
        fotometria = bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, fotometria);
    }
    const bool escalaGrises =
        fotometria == PHOTOMETRIC_MINISWHITE || fotometria == PHOTOMETRIC_MINISBLACK;
    const bool porLineas = !TIFFIsTiled(t) && muestras == 1 && escalaGrises &&
                           orientacion == ORIENTATION_TOPLEFT && (bits == 1 || bits == 8);

    if (porLineas) {
        // Bilevel and 8-bit gray strips decode straight into the raster: no RGBA detour.
        QImage img(static_cast<int>(ancho), static_cast<int>(alto),
                   bits == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8);
        if (img.isNull()) {
            danado(nombre, diagnostico);
        }
        if (bits == 1) {
            // The decoded bits are left alone and the color table gives them their meaning: under
            // MINISWHITE index 0 is white and index 1 black, otherwise the reverse.
            img.setColorTable(fotometria == PHOTOMETRIC_MINISWHITE
                                  ? QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}
                                  : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
        }
        // Rows are read in ascending order because compressed strips decode sequentially. Qt's
        // line is at least as long as the packed TIFF row, so each scanline fits.
        for (uint32_t y = 0; y < alto; ++y) {
            if (TIFFReadScanline(t, img.scanLine(static_cast<int>(y)), y, 0) < 0) {
                danado(nombre, diagnostico);
            }
        }
        // Grayscale8 takes 0 as black, the opposite of this file's samples: a stored 0 must become
        // 255.
        if (bits == 8 && fotometria == PHOTOMETRIC_MINISWHITE) {
            img.invertPixels();
        }
        return normalizar_raster(std::move(img));
    }

    QImage rgba(static_cast<int>(ancho), static_cast<int>(alto), QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        danado(nombre, diagnostico);
    }
    // libtiff's packed ABGR words are the bytes R, G, B, A in memory: Qt's RGBA8888.
    if (!TIFFReadRGBAImageOriented(t, ancho, alto, reinterpret_cast<uint32_t*>(rgba.bits()),
                                   ORIENTATION_TOPLEFT, 1)) {
        danado(nombre, diagnostico);
    }
    uint16_t extras = 0;
    uint16_t* tiposExtra = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extras, &tiposExtra);
    // Without extra samples the file has no transparency. The pixels are only relabeled as RGBX,
    // so the fourth byte is ignored and nothing is converted.
    if (extras == 0) {
        rgba.reinterpretAsFormat(QImage::Format_RGBX8888);
    }
    // Gray pages came back as RGBA and are brought down again: 1-bit ones to Mono by plain
    // threshold, as dithering would add dots, and other depths, such as 4 or 16 bits, to 8-bit
    // gray.
    if (escalaGrises) {
        if (bits == 1) {
            return normalizar_raster(
                rgba.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly));
        }
        return rgba.convertToFormat(QImage::Format_Grayscale8);
    }
    return normalizar_raster(std::move(rgba));
}

// Delivers the pages one at a time. An exception from the receiver ends the reading and passes
// through to the caller, whose TiffPtr closes the file; pages already delivered are not taken
// back.
void leerTodo(TIFF* t, const QString& nombre, Diagnostico& diagnostico,
              const ReceptorPaginas& receptor)
{
    const tdir_t total = TIFFNumberOfDirectories(t);
    // Checked before any page is decoded. The count covers all directories, thumbnails included.
    if (total > kMaximoPaginas) {
        throw Error(QStringLiteral("El archivo \"") + nombre + QStringLiteral("\" tiene ") +
                    QString::number(total) +
                    QStringLiteral(" páginas; el máximo por documento es ") +
                    QString::number(kMaximoPaginas));
    }
    // Declared outside the loop, so the same budget is charged for each page of the document.
    PixelBudget presupuesto;
    int numero = 0;
    do {
        uint32_t tipoSubarchivo = 0;
        TIFFGetFieldDefaulted(t, TIFFTAG_SUBFILETYPE, &tipoSubarchivo);
        // In a do-while, continue jumps to the condition, so TIFFReadDirectory still moves on to
        // the next directory.
        if ((tipoSubarchivo & FILETYPE_REDUCEDIMAGE) != 0) {
            continue; // a thumbnail, not a page
        }
        uint32_t ancho = 0;
        uint32_t alto = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &ancho);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &alto);
        if (ancho == 0 || alto == 0) {
            danado(nombre, diagnostico);
        }
        TPaginaImagen pagina;
        uint16_t bits = 1;
        uint16_t muestras = 1;
        uint16_t compresionTiff = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &muestras);
        TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compresionTiff);
        float xres = 0;
        float yres = 0;
        uint16_t unidad = RESUNIT_INCH;
        TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unidad);
        // Both axes must be present; otherwise the page keeps the resolution that a new
        // TPaginaImagen starts with.
        if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) &&
            TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres)) {
            pagina.Params.DpiX = aDpi(xres, unidad, nombre);
            pagina.Params.DpiY = aDpi(yres, unidad, nombre);
        }
        // Before decoding: a few bytes of Group 4 can claim gigapixels.
        presupuesto.charge(ancho, alto, nombre, numero + 1);
        // These describe the page as stored in the file, not the decoded raster: a 16-bit gray
        // page records 16 although its image has 8 bits.
        pagina.Params.BitsPerSample = bits;
        pagina.Params.SamplesPerPixel = muestras;
        pagina.Params.Compression = compresionTiff;
        pagina.Img = leerRaster(t, ancho, alto, nombre, diagnostico);
        ++numero;
        // numero counts delivered pages, while total counts directories: a file with two pages and
        // one thumbnail reports 1 of 3 and 2 of 3.
        receptor(std::move(pagina), numero, static_cast<int>(total));
    } while (TIFFReadDirectory(t));
    // A file that holds nothing but thumbnails has no page to give and is reported as damaged.
    if (numero == 0) {
        danado(nombre, diagnostico);
    }
}

} // namespace

QByteArray escribir_g4(const TPaginasImagen& paginas)
{
    return escribir(paginas, false);
}

void escribir_conservando(const TPaginasImagen& paginas, const QString& archivo)
{
    // Encoding finishes before the target is opened, so an error in a page leaves an existing file
    // untouched. QSaveFile then replaces it only at commit; after a short write the commit is not
    // reached and the temporary file is dropped.
    const QByteArray datos = escribir(paginas, true);
    QSaveFile salida(archivo);
    if (!salida.open(QIODevice::WriteOnly) || salida.write(datos) != datos.size() ||
        !salida.commit()) {
        throw Error(QStringLiteral("No se pudo escribir el archivo \"") + archivo +
                    QStringLiteral("\": ") + salida.errorString());
    }
}

void leer_archivo(const QString& archivo, const ReceptorPaginas& receptor)
{
    Diagnostico diagnostico;
    Opciones opciones(diagnostico);
    // The m in the mode turns off memory mapping, so the file is read with ordinary read calls.
    TiffPtr t(TIFFOpenExt(QFile::encodeName(archivo).constData(), "rm", opciones.opciones));
    if (!t) {
        danado(archivo, diagnostico);
    }
    leerTodo(t.get(), archivo, diagnostico, receptor);
}

// The bytes are read in place through the mapping callback, so datos must stay unchanged until the
// last page is delivered. An empty array fails at the open, for lack of a header, and ends in
// danado.
void leer_datos(const QByteArray& datos, const QString& nombre, const ReceptorPaginas& receptor)
{
    Flujo flujo;
    flujo.lectura = datos.constData();
    flujo.tamano = datos.size();
    Diagnostico diagnostico;
    TiffPtr t = abrirFlujo(flujo, "r", diagnostico);
    if (!t) {
        danado(nombre, diagnostico);
    }
    leerTodo(t.get(), nombre, diagnostico, receptor);
}

} // namespace tramidoc::tiff
