/*
 * Changes the color depth and the stated resolution of pages, and checks whether a document meets
 * the 1-bit, 200 dpi requirement. Each transformation works in place on one page and has an
 * overload that applies it to a whole document. The import rules combine them, and the color
 * changes keep the page's parameters in step with its raster.
 */
#include "images/transforms.h"

#include "common/formats.h"
#include "images/binarization.h"
#include "images/image_limits.h"

namespace tramidoc {

namespace {
// Used both by the transformation and by verifico_paginas, so a page that was set to this value
// passes the resolution check.
constexpr int kDpiAduana = 200;
} // namespace

void transformar_a_grises(TPaginaImagen& pagina)
{
    // A page with no image or already in 8-bit gray is left as it is, parameters included.
    if (pagina.Img.isNull() || pagina.Img.format() == QImage::Format_Grayscale8) {
        return;
    }
    pagina.Img = binarizacion::a_grises(pagina.Img);
    pagina.Params.BitsPerSample = 8;
    pagina.Params.SamplesPerPixel = 1;
}

void transformar_a_bw(TPaginaImagen& pagina)
{
    if (pagina.Img.isNull()) {
        return;
    }
    // The page's resolution goes into the reduction, so DpiX must still hold its real value at
    // this point.
    pagina.Img = binarizacion::a_blanco_y_negro(pagina.Img, pagina.Params.DpiX);
    pagina.Params.BitsPerSample = 1;
    pagina.Params.SamplesPerPixel = 1;
}

// Changes only the stated resolution and resamples nothing. A page 1600 pixels wide goes from 4
// inches at 400 dpi to 8 inches at 200.
void transformar_a_200_dpi(TPaginaImagen& pagina)
{
    pagina.Params.DpiX = kDpiAduana;
    pagina.Params.DpiY = kDpiAduana;
}

void transformar_a_grises(TPaginasImagen& paginas)
{
    // Runs before the first page is changed, so a document rejected here stays as it was.
    checkDocumentLimits(paginas);
    for (TPaginaImagen& pagina : paginas) {
        transformar_a_grises(pagina);
    }
}

void transformar_a_bw(TPaginasImagen& paginas)
{
    checkDocumentLimits(paginas);
    for (TPaginaImagen& pagina : paginas) {
        transformar_a_bw(pagina);
    }
}

void transformar_a_200_dpi(TPaginasImagen& paginas)
{
    for (TPaginaImagen& pagina : paginas) {
        transformar_a_200_dpi(pagina);
    }
}

// Color comes first because the 1-bit reduction reads DpiX, which the second step overwrites with
// 200. Values other than those tested change nothing.
void aplicar_reglas_importacion(TPaginaImagen& pagina, const ReglasImportacion& reglas)
{
    if (reglas.tratamiento_color == 1) {
        transformar_a_grises(pagina);
    } else if (reglas.tratamiento_color == 2) {
        transformar_a_bw(pagina);
    }
    if (reglas.resolucion == 1) {
        transformar_a_200_dpi(pagina);
    }
}

void aplicar_reglas_importacion(TPaginasImagen& paginas, const ReglasImportacion& reglas)
{
    // Only the color rules rework pixels; a resolution rule alone needs no limit check.
    if (reglas.tratamiento_color == 1 || reglas.tratamiento_color == 2) {
        checkDocumentLimits(paginas);
    }
    for (TPaginaImagen& pagina : paginas) {
        aplicar_reglas_importacion(pagina, reglas);
    }
}

// Returns the message for the first page that fails, or nullopt when all pass, as an empty
// document does. A true flag skips its check. Depth is checked on all pages before resolution on
// any: if page 1 has 300 dpi and page 3 is in color, the message is about page 3.
std::optional<QString> verifico_paginas(const TPaginasImagen& paginas, bool no_valida_BN,
                                        bool no_valida_resolucion)
{
    if (!no_valida_BN) {
        for (int i = 0; i < paginas.count(); ++i) {
            const int bits = bits_por_pixel(paginas.get_item(i));
            if (bits != 1) {
                return QStringLiteral("Pagina ") + formats::integer(i + 1) +
                       QStringLiteral(" - Imagen en ") + formats::integer(bits) +
                       QStringLiteral(" bits de color");
            }
        }
    }
    if (!no_valida_resolucion) {
        for (int i = 0; i < paginas.count(); ++i) {
            if (paginas.get_item(i).Params.DpiX != kDpiAduana) {
                return QStringLiteral("Pagina ") + formats::integer(i + 1) +
                       QStringLiteral(" - Resolucion distinta a 200 dpi");
            }
        }
    }
    return std::nullopt;
}

} // namespace tramidoc
