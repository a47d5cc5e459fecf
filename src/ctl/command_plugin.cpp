#include "ctl/command_plugin.h"

#include "common/error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace tramidoc::ctl {

void loadDocumentCommands()
{
    // The loader's reason; empty once loaded.
    static const QString failure = [] {
        // Beside the program in the build, in the library folder once installed.
        const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        const QString name = QStringLiteral(TRAMIDOC_CTL_MODULE);
        QString path = here + name;
        if (!QFileInfo::exists(path)) {
            path = here + QStringLiteral(TRAMIDOC_CTL_MODULE_FROM_BIN) + QLatin1Char('/') + name;
        }
        QLibrary module(path);
        return module.load() ? QString() : module.errorString();
    }();
    if (!failure.isEmpty()) {
        throw Error(failure);
    }
}

} // namespace tramidoc::ctl
