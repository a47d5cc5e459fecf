#include "app/error_guard.h"
#include "app/termination_signals.h"
#include "common/notifier.h"
#include "common/page_memory.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "data/startup_connections.h"
#include "session/embedded_default.h"
#include "session/program_session.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/command_guard.h"
#include "ui/shared/cross_thread_notifier.h"
#include "ui/shared/icon_lists.h"
#include "ui/shared/message_box_notifier.h"
#include "ui/shared/qt_translations.h"

#include <memory>
#include <optional>

namespace {

int run()
{
    using tramidoc::ui::runCommand;
    std::optional<tramidoc::ui::BusyCursor> busy(std::in_place);
    auto splash = std::make_unique<tramidoc::ui::Tinicio>();
    splash->show();
    splash->setStatus(QStringLiteral("Inicializando programa ..."));
    tramidoc::ui::Tinicio* shown = splash.get();
    const tramidoc::ProgramSession::Status status = [shown](const QString& text) {
        shown->setStatus(text);
    };

    runCommand(tramidoc::registro_version);
    const QStringList arguments = QApplication::arguments().mid(1);
    const tramidoc::StartupSwitches switches = tramidoc::readStartSwitches(arguments);
    // A new account has no catalogue yet: it gets the embedded default, as `tramidocctl init`
    // makes it, instead of a message about a data source it never had.
    if (!runCommand([&] { tramidoc::setUpWhereNoCatalogue(switches.catalogueAlias, status); })) {
        return 1;
    }
    // The connections and the objects live until the process ends.
    std::unique_ptr<tramidoc::ProgramSession> session;
    if (!runCommand([&] { session = tramidoc::ProgramSession::connect(arguments, status); })) {
        // Without its objects the window could do nothing: the program ends once the person
        // has seen why.
        return 1;
    }
    if (!session) {
        // The person has seen which database could not be opened; the start failed.
        return 1;
    }
    auto principal = tramidoc::ui::abrirPrincipal(*session, switches.eliminar, std::move(splash));
    // The intake imports on connections of its own, so the window's stay free.
    principal->startIntake([arguments] { return tramidoc::ProgramSession::connect(arguments); });
    busy.reset();
    principal->showMaximized();
    return tramidoc::app::execUntilTerminated();
}

} // namespace

int main(int argc, char* argv[])
{
    tramidoc::keepFreedPageMemory();
    tramidoc::app::catchTerminationSignals();
    tramidoc::app::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tramidoc"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tramidoc"));
    QApplication::setOrganizationName(QStringLiteral("Norvalia"));
    QApplication::setApplicationVersion(tramidoc::program::versionText());
    QApplication::setWindowIcon(tramidoc::ui::programIcon());
    QApplication::setDesktopFileName(QStringLiteral("tramidoc"));
    // Before the first window: Qt's buttons and dialogs speak Spanish as the program does.
    tramidoc::ui::installQtTranslations();
    tramidoc::app::quitOnTerminationSignals();

    tramidoc::ui::MessageBoxNotifier notifier;
    tramidoc::setNotifier(&notifier);
    int code = 1;
    {
        // Work running aside tells and asks through the boxes of the window's thread.
        const tramidoc::ui::CrossThreadNotifier crossing;
        tramidoc::ui::runCommand([&] { code = run(); });
    }
    tramidoc::setNotifier(nullptr);
    return code;
}
