#include "ctl/session_access.h"

#include "ctl/command_registry.h"

namespace tramidoc::ctl {

std::unique_ptr<ProgramSession> openSession(const QStringList& switches, SessionNeeds needs)
{
    auto session = ProgramSession::open(switches, showUpgrades, needs);
    if (!session) {
        throw ExitRequest{1}; // the connection's message has been given
    }
    return session;
}

} // namespace tramidoc::ctl
