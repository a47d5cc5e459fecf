#pragma once

#include "cleanup/capture_cleanup.h"
#include "raster/document_pages.h"

#include <vector>

namespace tramidoc {

struct Configuracion;

// The import rules of the configuration, as plain values: colour rule 0 keep, 1 gray, 2 black
// and white; resolution rule 0 keep, 1 200 dpi at the paper's size (transformar_a_200_dpi).
// Applied orientation first (every page the right way up), then colour, then resolution, then
// the clean-up rules on a black-and-white page.
struct ImportRules {
    int tratamiento_color = 0;
    int resolucion = 0;
    CleanupRules cleanup{};
    bool orientar = true;
};
// The rules the configuration holds.
ImportRules importRulesOf(const Configuracion& config);
void applyImportRules(TPaginaImagen& page, const ImportRules& rules);
// The whole document's: after the pages', a document left with blank pages only keeps them.
void applyImportRules(TPaginasImagen& pages, const ImportRules& rules);
// After the pages', the orientation the batch shares turns the pages the check could not decide
// alone (settleUnsurePages), and a page so turned sideways is straightened now. Answers the
// pages it turned, by index.
std::vector<int> settleOrientation(TPaginasImagen& pages, const ImportRules& rules);

} // namespace tramidoc
