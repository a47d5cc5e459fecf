/*
 * Finds the FTP password by trying the plain settings, then the secret store, then the seed INI
 * file, and moves one found in plain form into the secret store. The settings copy is blanked only
 * once the store has accepted the password, so a failed move does not lose it. Reading reports
 * trouble and carries on, while saving throws.
 */
#include "common/ftp_password.h"

#include "common/error.h"
#include "common/notifier.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "common/user_registry.h"

namespace tramidoc::ftp_password {

namespace {

const QString kService = QStringLiteral("Norvalia");
const QString kName = QStringLiteral("PASSFTP");
const QString kSection = QStringLiteral("CONFIGURACION");

} // namespace

QString current()
{
    UserRegistry registry;
    const QString key = settings::iniKey({}, kSection);
    QString plain = registry.readString(key, kName).value_or(QString());
    const bool inSettings = !plain.isEmpty();
    if (!inSettings) {
        // The INI file only seeds: a password kept already wins over it.
        const QString kept = secret_store::lookup(kService, kName).value_or(QString());
        if (!kept.isEmpty()) {
            return kept;
        }
        plain = settings::seedValue(kSection, kName).value_or(QString());
        if (plain.isEmpty()) {
            return {};
        }
    }
    // On failure the return comes before the blanking below, so the next call finds the same plain
    // text and tries the move again.
    if (!secret_store::store(kService, kName, plain)) {
        errorOnce(QStringLiteral("La contraseña FTP no se pudo guardar en el almacén de "
                                 "contraseñas: ") +
                  secret_store::lastError());
        return plain;
    }
    if (inSettings && !registry.writeString(key, kName, QString())) {
        errorOnce(registry.lastError());
    }
    return plain;
}

void store(const QString& password)
{
    // With the entry removed, a later current() can still pick up a plain settings value or the
    // INI seed.
    const bool kept = password.isEmpty() ? secret_store::remove(kService, kName)
                                         : secret_store::store(kService, kName, password);
    if (!kept) {
        throw Error(QStringLiteral("La contraseña FTP no se pudo guardar en el almacén de "
                                   "contraseñas: ") +
                    secret_store::lastError());
    }
}

} // namespace tramidoc::ftp_password
