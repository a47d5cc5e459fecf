#pragma once

#include "raster/document_pages.h"

namespace tramidoc {

// The three clean-up rules of import, on a black-and-white page.
struct CleanupRules {
    bool enderezar = false;      // "Enderezar paginas"
    bool quitar_blancas = false; // "Quitar paginas en blanco"
    bool limpiar = false;        // "Limpiar bordes y manchas"

    [[nodiscard]] bool any() const { return enderezar || quitar_blancas || limpiar; }
};

// Applies the rules to a 1-bit page; other pages are left as they are, the rules reading only
// ink. A page found surely blank is proposed for removal (`BlankPage::Proposed`), unless the
// person took it back before; straightening and blank finding read the page without its border
// and lone specks, whether or not these are taken off the page itself.
void cleanUpPage(TPaginaImagen& page, const CleanupRules& rules);

// The editor's "Enderezar": the page turned by the skew the rules would trust, whatever its
// colours (a gray or colour page is measured on a black-and-white copy and turned smoothly, white
// brought in at the corners). True when it turned.
bool straightenPage(TPaginaImagen& page);

} // namespace tramidoc
