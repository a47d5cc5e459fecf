#pragma once

#include <memory>

namespace tramidoc {
class ProgramSession;
}

namespace tramidoc::ui {

class TPrincipal;
class Tinicio;

// The rest of start-up once the connections and the objects exist: builds the main window on the
// session's bundles and runs its steps (widths, tree, configuration, upgrades, search lists,
// working folders, icons, image server, first tab), telling each on the splash. A failing step
// is shown and the remaining ones are skipped: the window opens with what was done. The window
// takes the splash and releases it when first shown.
std::unique_ptr<TPrincipal> abrirPrincipal(ProgramSession& session, bool eliminarEnServidor,
                                           std::unique_ptr<Tinicio> splash = {});

} // namespace tramidoc::ui
