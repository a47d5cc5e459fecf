#include "ctl/command_registry.h"

#include <QHash>

namespace tramidoc::ctl {

std::vector<Command>& commands()
{
    static std::vector<Command> all;
    return all;
}

QString currentCommandName(const QString& name)
{
    // Still read, so that scripts and units written for them keep working, and shown nowhere.
    static const QHash<QString, QString> kFormer{
        {QStringLiteral("leer"), QStringLiteral("read")},
        {QStringLiteral("vigilar"), QStringLiteral("watch")},
    };
    return kFormer.value(name, name);
}

CommandRegistrar::CommandRegistrar(Command command)
{
    commands().push_back(std::move(command));
}

} // namespace tramidoc::ctl
