#include "capture/import_rules.h"

#include "catalogue/configuration.h"
#include "cleanup/page_orientation.h"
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
    // A page with its own text (a PDF's text layer) is the way its author laid it out, and its
    // words' places hold only that way up.
    if (page.words() != nullptr && page.orientation == PageOrientation::NotLooked) {
        page.orientation = PageOrientation::Upright;
    }
    // Once a page: the rules run again over the whole document when pages are added.
    if (rules.orientar && page.orientation == PageOrientation::NotLooked) {
        putUpright(page);
    }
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
    settleOrientation(pages, rules);
    keepAPage(pages);
}

std::vector<int> settleOrientation(TPaginasImagen& pages, const ImportRules& rules)
{
    if (!rules.orientar) {
        return {};
    }
    const std::vector<int> turned = settleUnsurePages(pages);
    // Straightening found no lines on the page while it lay on its side.
    const CleanupRules straighten{.enderezar = rules.cleanup.enderezar};
    for (const int i : turned) {
        TPaginaImagen& page = pages.get_item(i);
        if (straighten.any() && page.clockwiseTurns % 2 == 1) {
            cleanUpPage(page, straighten);
            page.pack();
        }
    }
    return turned;
}

} // namespace tramidoc
