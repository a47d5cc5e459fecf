#include "app/termination_signals.h"
#include "common/error.h"
#include "common/notifier.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "session/program_session.h"
#include "ui/main_window.h"
#include "ui/message_box_notifier.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    tramidoc::app::catchTerminationSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tramidoc"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tramidoc"));
    QApplication::setOrganizationName(QStringLiteral("Norvalia"));
    QApplication::setApplicationVersion(tramidoc::program::versionText());
    tramidoc::app::quitOnTerminationSignals();

    tramidoc::ui::MessageBoxNotifier notifier;
    tramidoc::setNotifier(&notifier);

    tramidoc::registro_version();
    // The connections and the objects live until the process ends.
    auto session = tramidoc::ProgramSession::connect(QApplication::arguments().mid(1));
    if (!session) {
        // The person has seen why; the program ends as a normal close would.
        tramidoc::setNotifier(nullptr);
        return 0;
    }
    // A failure in the rest of start-up is shown, and the window opens with what was done.
    try {
        session->bringUpToDate({});
        session->cargo_directorios();
    } catch (const tramidoc::Error& e) {
        tramidoc::mensaje_error(e.message());
    } catch (const std::exception& e) {
        tramidoc::mensaje_error(QString::fromLocal8Bit(e.what()));
    }

    tramidoc::ui::TPrincipal principal;
    principal.showMaximized();
    const int code = QApplication::exec();
    tramidoc::setNotifier(nullptr);
    return code;
}
