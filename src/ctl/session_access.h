#pragma once

#include "session/program_session.h"

#include <QStringList>

#include <memory>

namespace tramidoc::ctl {

// Takes the start switches ("/ALIAS=X", "/ADUANA=Y", "--alias=X", ...) out of `arguments`.
QStringList takeStartSwitches(QStringList& arguments);

// What a command needs of the start-up: the window's search lists never, the image server only
// when the command shows its state (transfers connect by themselves).
constexpr SessionNeeds kCommandNeeds{.searchLists = false, .imageServer = false};

// Runs the program's start-up on the switches; ends the command with code 1 when a connection
// failed (its message has been printed already). Upgrade progress goes to standard error.
std::unique_ptr<ProgramSession> openSession(const QStringList& switches,
                                            SessionNeeds needs = kCommandNeeds);

} // namespace tramidoc::ctl
