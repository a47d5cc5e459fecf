#include "ctl/catalogue_access.h"

#include "ctl/command_registry.h"

#include <QTextStream>

namespace tramidoc::ctl {

QStringList takeStartSwitches(QStringList& arguments)
{
    QStringList switches;
    QStringList rest;
    for (const QString& argument : arguments) {
        const QString name = argument.section(QLatin1Char('='), 0, 0).toUpper();
        const bool isSwitch = name == QLatin1String("/ALIAS") || name == QLatin1String("/ADUANA") ||
                              name == QLatin1String("/ELIMINAR") ||
                              name == QLatin1String("--ALIAS") || name == QLatin1String("--ADUANA");
        (isSwitch ? switches : rest).append(argument);
    }
    arguments = rest;
    return switches;
}

void showUpgrades(const QString& text)
{
    if (text.startsWith(QLatin1String("Ejectuando")) ||
        text.startsWith(QLatin1String("Actualizado"))) {
        QTextStream(stderr) << text << '\n';
    }
}

std::unique_ptr<CatalogueSession> openCatalogueSession(const QStringList& switches,
                                                       SessionNeeds needs)
{
    auto session = CatalogueSession::open(switches, showUpgrades, needs);
    if (!session) {
        throw ExitRequest{1}; // the connection's message has been given
    }
    return session;
}

} // namespace tramidoc::ctl
