#pragma once

#include "common/refusal.h"
#include "raster/document_pages.h"

#include <QString>

namespace tramidoc {

// Page transforms, each over every page in order; none asks or reports anything. The conversions
// of a document raise Error, before touching any page, when it is over the page limit or the
// pixel budget (counted at the size the pages will have).
void transformar_a_grises(TPaginaImagen& page);
void transformar_a_bw(TPaginaImagen& page);
void transformar_a_grises(TPaginasImagen& pages);
void transformar_a_bw(TPaginasImagen& pages);

// "Pasar a 200 dpi": a page keeps its paper size. One whose stated resolution is believable is
// resampled to 200 dpi (smoothly; a 1-bit page through gray and back to 1 bit, ink where a new
// pixel is at least half covered); one carrying a default 72 or 96 dpi on the pixels of a sheet
// at 200 dpi is only relabelled; any other (no resolution, no paper size) is only marked.
void transformar_a_200_dpi(TPaginaImagen& page);
void transformar_a_200_dpi(TPaginasImagen& pages);

// Marks pages 200 dpi without touching their pixels: the editor's "Ajustar a 200 dpi", where the
// person says the pages are at 200 dpi whatever their label.
void markAs200Dpi(TPaginaImagen& page);
void markAs200Dpi(TPaginasImagen& pages);

// Raises Error when the pages, brought to 200 dpi at their paper's size when `atCustomsDpi`,
// would be over the page limit or the pixel budget; checked before a conversion touches a page.
void checkConversionLimits(const TPaginasImagen& pages, bool atCustomsDpi);

// The two save checks, refusing the save with their message: black and white first (every page
// 1 bit), then the horizontal resolution (200 dpi); each check is skipped when its switch is on.
[[nodiscard]] Refusable<> checkPages(const TPaginasImagen& pages, bool no_valida_BN,
                                     bool no_valida_resolucion);

} // namespace tramidoc
