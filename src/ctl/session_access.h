#pragma once

#include "ctl/catalogue_access.h"
#include "session/program_session.h"

#include <QStringList>

#include <memory>

namespace tramidoc::ctl {

// Runs the program's whole start-up on the switches; ends the command with code 1 when a
// connection failed (its message has been printed already). Upgrade progress goes to standard
// error.
std::unique_ptr<ProgramSession> openSession(const QStringList& switches,
                                            SessionNeeds needs = kCommandNeeds);

} // namespace tramidoc::ctl
