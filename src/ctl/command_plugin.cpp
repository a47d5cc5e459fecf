#include "ctl/command_plugin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace tramidoc::ctl {

bool loadDocumentCommands(QString* error)
{
    static QString failure;
    static const bool loaded = [] {
        // Beside the program in the build, in the library folder once installed.
        const QString here = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        const QString name = QStringLiteral(TRAMIDOC_CTL_MODULE);
        QString path = here + name;
        if (!QFileInfo::exists(path)) {
            path = here + QStringLiteral(TRAMIDOC_CTL_MODULE_FROM_BIN) + QLatin1Char('/') + name;
        }
        QLibrary module(path);
        if (!module.load()) {
            failure = module.errorString();
            return false;
        }
        return true;
    }();
    if (error) {
        *error = failure;
    }
    return loaded;
}

} // namespace tramidoc::ctl
