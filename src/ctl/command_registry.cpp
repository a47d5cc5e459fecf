/*
 * Keeps the command list in a function-local static, so it is built on first use, whichever file's
 * registrar runs first.
 */
#include "ctl/command_registry.h"

namespace tramidoc::ctl {

std::vector<Command>& commands()
{
    static std::vector<Command> all;
    return all;
}

CommandRegistrar::CommandRegistrar(Command command)
{
    commands().push_back(std::move(command));
}

} // namespace tramidoc::ctl
