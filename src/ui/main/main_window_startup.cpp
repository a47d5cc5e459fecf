/*
 * Creates the main window and takes it through its first steps, with the session supplying the
 * data and the splash showing progress. The window is built before the guarded block, so an
 * exception from its constructor reaches the caller, while the later steps run inside runCommand.
 */
#include "ui/main/main_window_startup.h"

#include "catalogue/configuration_settings.h"
#include "session/program_session.h"
#include "ui/main/main_window.h"
#include "ui/main/splash_window.h"
#include "ui/shared/command_guard.h"

namespace tramidoc::ui {

std::unique_ptr<TPrincipal> abrirPrincipal(ProgramSession& session, bool eliminarEnServidor,
                                           std::unique_ptr<Tinicio> splash)
{
    // Taken before the move below empties `splash`. The object itself lives on in the window, so
    // the status callback can still write to it.
    Tinicio* shown = splash.get();
    const ProgramSession::Status status = [shown](const QString& text) {
        if (shown != nullptr) {
            shown->setStatus(text);
        }
    };
    auto principal =
        std::make_unique<TPrincipal>(session.catalogue(), session.document(), session.references(),
                                     session.customs(), eliminarEnServidor);
    principal->setSplash(std::move(splash));
    runCommand([&] {
        principal->restorePanelWidths();
        principal->mostrar_arbol();
        session.bringUpToDate(status, {}, [&] {
            principal->fillSearchLists();
            ProgramSession::cargo_directorios();
            principal->seteo_iconos(setting_keys::kIcons.readInteger());
        });
        principal->setEstado(session.estado());
        principal->showCarpetas();
    });
    return principal;
}

} // namespace tramidoc::ui
