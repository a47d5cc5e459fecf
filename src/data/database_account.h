#pragma once

#include <QString>

namespace tramidoc::database_account {

// The account every connection of the system opens with.
QString user();
// The secret ("Norvalia", "DBPASS") when one is kept, else the built-in default.
QString password();

} // namespace tramidoc::database_account
