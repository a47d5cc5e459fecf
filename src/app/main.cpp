#include "app/error_guard.h"
#include "app/termination_signals.h"
#include "common/notifier.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "session/program_session.h"
#include "ui/command_guard.h"
#include "ui/main/main_window.h"
#include "ui/message_box_notifier.h"

#include <memory>

namespace {

int run()
{
    using tramidoc::ui::runCommand;
    runCommand(tramidoc::registro_version);
    // The connections and the objects live until the process ends.
    std::unique_ptr<tramidoc::ProgramSession> session;
    if (!runCommand([&] {
            session = tramidoc::ProgramSession::connect(QApplication::arguments().mid(1));
        })) {
        // Without its objects the window could do nothing: the program ends once the person
        // has seen why.
        return 1;
    }
    if (!session) {
        // The person has seen why; the program ends as a normal close would.
        return 0;
    }
    // A failure in the rest of start-up is shown, and the window opens with what was done.
    runCommand([&] {
        session->bringUpToDate({});
        session->cargo_directorios();
    });

    tramidoc::ui::TPrincipal principal(session->catalogue(), session->document(),
                                       session->references(), session->customs());
    principal.showMaximized();
    return tramidoc::app::execUntilTerminated();
}

} // namespace

int main(int argc, char* argv[])
{
    tramidoc::app::catchTerminationSignals();
    tramidoc::app::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tramidoc"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tramidoc"));
    QApplication::setOrganizationName(QStringLiteral("Norvalia"));
    QApplication::setApplicationVersion(tramidoc::program::versionText());
    tramidoc::app::quitOnTerminationSignals();

    tramidoc::ui::MessageBoxNotifier notifier;
    tramidoc::setNotifier(&notifier);
    int code = 1;
    tramidoc::ui::runCommand([&] { code = run(); });
    tramidoc::setNotifier(nullptr);
    return code;
}
