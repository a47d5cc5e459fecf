#include "app/termination_signals.h"
#include "common/program_identity.h"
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

    tramidoc::ui::TPrincipal principal;
    principal.showMaximized();
    const int code = QApplication::exec();
    tramidoc::setNotifier(nullptr);
    return code;
}
