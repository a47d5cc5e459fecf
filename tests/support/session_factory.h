#pragma once

#include "session/program_session.h"

#include <QString>

#include <memory>

namespace tramidoc::test {

// The program's objects and their bundles on two connections a test opened, brought up by the
// start-up's own code (objects, configuration, upgrades, search lists). A database without its
// tables first gets them as the set-up makes them: the catalogue keeps its images in the folder
// `imageFolder`, the customs reference tables get the data the program ships. Raises Error as
// the start-up does.
std::unique_ptr<ProgramSession> sessionOn(std::unique_ptr<DBConn> catalogue,
                                          std::unique_ptr<DBConn> customs,
                                          const QString& imageFolder);

} // namespace tramidoc::test
