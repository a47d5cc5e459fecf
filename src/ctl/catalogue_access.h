#pragma once

#include "session/catalogue_session.h"

#include <QStringList>

#include <memory>

namespace tramidoc::ctl {

// Takes the start switches ("/ALIAS=X", "/ADUANA=Y", "--alias=X", ...) out of `arguments`.
QStringList takeStartSwitches(QStringList& arguments);

// What a command needs of the start-up: the window's search lists never, the image server only
// when the command shows its state (transfers connect by themselves).
constexpr SessionNeeds kCommandNeeds{.searchLists = false, .imageServer = false};
// A command of the catalogue's own tables alone, which shows nothing of the customs database.
constexpr SessionNeeds kCatalogueOnly{.searchLists = false, .imageServer = false, .customs = false};

// Writes the upgrades' progress to standard error: they change the catalogue.
void showUpgrades(const QString& text);

// The start-up of a command of the catalogue alone (folders, their images, the reference lists):
// the program's own, without the document, signing and customs objects. Ends the command with
// code 1 when a connection failed (its message has been printed already).
std::unique_ptr<CatalogueSession> openCatalogueSession(const QStringList& switches,
                                                       SessionNeeds needs = kCommandNeeds);

} // namespace tramidoc::ctl
