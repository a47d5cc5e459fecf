#include "capture/import_rules.h"

#include "catalogue/configuration.h"
#include "cleanup/proposed_removal.h"
#include "raster/binarization.h"
#include "raster/transforms.h"

namespace tramidoc {

ImportRules importRulesOf(const Configuracion& config)
{
    return {config.tratamiento_color, config.resolucion,
            CleanupRules{.enderezar = config.enderezar,
                         .quitar_blancas = config.quitar_blancas,
                         .limpiar = config.limpiar}};
}

void applyImportRules(TPaginaImagen& page, const ImportRules& rules)
{
    if (rules.tratamiento_color == 1) {
        transformar_a_grises(page);
    } else if (rules.tratamiento_color == 2) {
        // Gray or colour before the threshold: faint print the threshold loses is read there.
        if (page.words() == nullptr && bitsPerPixel(page) > 1) {
            page.keepReadingRaster(binarization::toGray(page.image()));
        }
        transformar_a_bw(page);
    }
    if (rules.resolucion == 1) {
        transformar_a_200_dpi(page);
    }
    cleanUpPage(page, rules.cleanup);
}

void applyImportRules(TPaginasImagen& pages, const ImportRules& rules)
{
    if (rules.tratamiento_color == 1 || rules.tratamiento_color == 2 || rules.resolucion == 1) {
        checkConversionLimits(pages, rules.resolucion == 1);
    }
    for (TPaginaImagen& page : pages) {
        applyImportRules(page, rules);
        page.pack();
    }
    keepAPage(pages);
}

} // namespace tramidoc
