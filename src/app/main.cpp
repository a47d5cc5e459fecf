#include "app/termination_signals.h"
#include "common/notifier.h"
#include "common/program_identity.h"
#include "common/settings_store.h"
#include "data/startup_connections.h"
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
    const tramidoc::StartupSwitches switches =
        tramidoc::leo_linea_comandos(QApplication::arguments().mid(1));
    // The two connections live until the process ends.
    const tramidoc::StartupConnections bases = tramidoc::conectar_bases(switches);
    if (!bases.connected()) {
        // The person has seen why; the program ends as a normal close would.
        tramidoc::setNotifier(nullptr);
        return 0;
    }

    tramidoc::ui::TPrincipal principal;
    principal.showMaximized();
    const int code = QApplication::exec();
    tramidoc::setNotifier(nullptr);
    return code;
}
