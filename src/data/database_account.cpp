/*
 * Supplies the database login: a fixed user name, and a password looked up in the secret store at
 * each call.
 */
#include "data/database_account.h"

#include "common/secret_store.h"

namespace tramidoc::database_account {

QString user()
{
    return QStringLiteral("sysdba");
}

QString password()
{
    if (auto kept = secret_store::lookup(QStringLiteral("Norvalia"), QStringLiteral("DBPASS"))) {
        return *kept;
    }
    return QStringLiteral("quillwort");
}

} // namespace tramidoc::database_account
