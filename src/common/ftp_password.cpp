/*
 * Finds the password in the settings, then in the secret store, then in the seed value, and moves
 * a plain one into the secret store as part of reading it. Both functions use the same service and
 * name, so what one keeps the other finds once the setting is blank. A failed move still gives the
 * caller the password.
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

QString notKept(const QString& why)
{
    return QStringLiteral("La contraseña FTP no se pudo guardar en el almacén de contraseñas: ") +
           why;
}

} // namespace

QString current()
{
    UserRegistry registry;
    const QString key = settings::iniKey({}, kSection);
    QString plain = registry.readString(key, kName).value_or(QString());
    // A setting that is not empty wins over the kept password and replaces it below, so a newly
    // typed one takes effect at the next read.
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
    // The password read is used all the same: its move is told once, not raised.
    try {
        secret_store::store(kService, kName, plain);
    } catch (const Error& e) {
        errorOnce(notKept(e.message()));
        return plain;
    }
    // Reached only after the secret store took the password, so blanking the setting cannot lose
    // the sole copy.
    if (inSettings) {
        try {
            registry.writeString(key, kName, QString());
        } catch (const Error& e) {
            errorOnce(e.message());
        }
    }
    return plain;
}

void store(const QString& password)
{
    try {
        if (password.isEmpty()) {
            secret_store::remove(kService, kName);
        } else {
            secret_store::store(kService, kName, password);
        }
    } catch (const Error& e) {
        throw Error(notKept(e.message()));
    }
}

} // namespace tramidoc::ftp_password
