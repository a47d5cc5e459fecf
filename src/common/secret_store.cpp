/*
 * Keeps secrets by service and name in the system keyring when one answers, and otherwise in a
 * private JSON file. Each operation asks for the keyring anew, so one run may use both places.
 * Lookup therefore tries the keyring and then the file, storing in the keyring drops an older copy
 * from the file, and removing clears both. The keyring's functions are reached through pointers
 * resolved at run time, which are valid only after keyring() has returned a table.
 */
#include "common/secret_store.h"

#include "common/error.h"
#include "common/private_json_file.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QStandardPaths>

// Qt's "signals" keyword clashes with a field of the GLib headers.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <optional>
#include <type_traits>

namespace tramidoc::secret_store {

namespace {

// The keyring's library, loaded on the first use of the keyring: a run that keeps no secret
// loads neither it nor GLib.
struct Keyring {
    // decltype takes the exact signature from the header without calling the function, so the
    // program needs no link to the library while the compiler still checks each call.
    decltype(&::secret_service_get_sync) getService = nullptr;
    decltype(&::g_object_unref) unref = nullptr;
    decltype(&::g_error_free) freeError = nullptr;
    decltype(&::secret_password_store_sync) store = nullptr;
    decltype(&::secret_password_lookup_sync) lookup = nullptr;
    decltype(&::secret_password_free) freePassword = nullptr;
    decltype(&::secret_password_clear_sync) clear = nullptr;
};

// Null when the library or one of its functions is missing: the file serves instead.
const Keyring* keyring()
{
    // Worked out once per process, failure included: a library installed later is seen only at the
    // next start. The initialisation of a static is thread-safe.
    static const std::optional<Keyring> loaded = []() -> std::optional<Keyring> {
        // Version 0 makes Qt look for libsecret-1.so.0 on Linux, the run-time name, so the
        // development package is not needed. The library stays loaded after this object is gone,
        // which keeps the pointers valid.
        QLibrary library(QStringLiteral("secret-1"), 0);
        if (!library.load()) {
            return std::nullopt;
        }
        const auto get = [&library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(name));
            return function != nullptr;
        };
        Keyring k;
        // The two GLib functions are found through the same handle, because a symbol lookup also
        // searches the libraries it depends on.
        if (!get(k.getService, "secret_service_get_sync") || !get(k.unref, "g_object_unref") ||
            !get(k.freeError, "g_error_free") || !get(k.store, "secret_password_store_sync") ||
            !get(k.lookup, "secret_password_lookup_sync") ||
            !get(k.freePassword, "secret_password_free") ||
            !get(k.clear, "secret_password_clear_sync")) {
            return std::nullopt;
        }
        return k;
    }();
    return loaded ? &*loaded : nullptr;
}

// The schema name and both attribute names are part of how entries are matched: changing one would
// make secrets already kept impossible to find. The zeroed attributes after the second end the
// list.
const SecretSchema* schema()
{
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "com.norvalia.Tramidoc.Secret";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "service";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        s.attributes[1].name = "name";
        s.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &value;
}

// Only a bus that exists is asked: with none, GLib would try to launch one.
bool sessionBusPresent()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return true;
    }
    // Covers a session whose address variable is not set but whose bus has its socket at the usual
    // place in the runtime folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Frees the error and resets the pointer; does nothing on null. Needs a loaded keyring, which its
// callers have made sure of.
void clearError(GError*& error)
{
    if (error != nullptr) {
        keyring()->freeError(error);
        error = nullptr;
    }
}

} // namespace

// The file used when no keyring answers, under the user's configuration folder. Secrets are nested
// in it as service, then name, then text.
QString filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Norvalia/secretos.json");
}

// A loaded library is not enough: a session is opened to see that a secret service really answers.
// The bus is checked first, so without one the library is not even loaded.
bool keyringAvailable()
{
    if (!sessionBusPresent() || keyring() == nullptr) {
        return false;
    }
    GError* error = nullptr;
    SecretService* service = keyring()->getService(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    clearError(error);
    if (service == nullptr) {
        return false;
    }
    // The call above handed over a reference, which must be given back; the password functions
    // obtain the service by themselves.
    keyring()->unref(service);
    return true;
}

void store(const QString& service, const QString& name, const QString& secret)
{
    if (keyringAvailable()) {
        const QByteArray s = service.toUtf8();
        const QByteArray n = name.toUtf8();
        QByteArray value = secret.toUtf8();
        const QByteArray label = QStringLiteral("%1 %2").arg(service, name).toUtf8();
        GError* error = nullptr;
        // After the error come pairs of attribute name and UTF-8 value, ended by a null. The pairs
        // must match the schema, and the byte arrays must live until the call returns.
        const gboolean stored = keyring()->store(
            schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.constData(), nullptr,
            &error, "service", s.constData(), "name", n.constData(), nullptr);
        value.fill('\0');
        // Copied before clearError frees the message it comes from.
        const QString why =
            error != nullptr ? QString::fromUtf8(error->message) : QStringLiteral("sin respuesta");
        clearError(error);
        if (stored != 0) {
            // A copy left in the file from a time without keyring would linger: drop it.
            // The secret is kept all the same when that fails.
            if (PrivateJsonFile(filePath()).load().value(service).toObject().contains(name)) {
                try {
                    // The names are read again inside the update, under its lock, so that entries
                    // added by another program since the check are kept.
                    PrivateJsonFile(filePath()).update([&](QJsonObject& root) {
                        QJsonObject names = root.value(service).toObject();
                        names.remove(name);
                        root.insert(service, names);
                    });
                } catch (const Error&) {
                }
            }
            return;
        }
        // A keyring that answers but refuses is an error; the secret is not quietly written to the
        // file instead.
        throw Error(QStringLiteral("El llavero del sistema no guardó la contraseña: ") + why);
    }
    PrivateJsonFile(filePath()).update([&](QJsonObject& root) {
        // value() gives a copy of the inner object, so it must be inserted again for the change to
        // reach the root. An absent service starts as an empty object.
        QJsonObject names = root.value(service).toObject();
        names.insert(name, secret);
        root.insert(service, names);
    });
}

// A keyring error is dropped and the search goes on in the file, so nullopt means that neither
// place gave a value, not that the keyring was reached.
std::optional<QString> lookup(const QString& service, const QString& name)
{
    if (keyringAvailable()) {
        const QByteArray s = service.toUtf8();
        const QByteArray n = name.toUtf8();
        GError* error = nullptr;
        gchar* found = keyring()->lookup(schema(), nullptr, &error, "service", s.constData(),
                                         "name", n.constData(), nullptr);
        clearError(error);
        if (found != nullptr) {
            // Converted to a string of its own first, because the buffer belongs to libsecret and
            // is gone after freePassword.
            QString value = QString::fromUtf8(found);
            keyring()->freePassword(found);
            return value;
        }
    }
    const QJsonValue value =
        PrivateJsonFile(filePath()).load().value(service).toObject().value(name);
    // A missing service, a missing name and a value that is not text all end here; an empty text
    // is still returned as a value.
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// Clears both places, since a copy left in the file would be found again by lookup. A secret that
// is in neither place is no error.
void remove(const QString& service, const QString& name)
{
    QString keyringFailure;
    if (keyringAvailable()) {
        const QByteArray s = service.toUtf8();
        const QByteArray n = name.toUtf8();
        GError* error = nullptr;
        keyring()->clear(schema(), nullptr, &error, "service", s.constData(), "name", n.constData(),
                         nullptr);
        // The error is tested rather than the result, because the call also returns false when
        // nothing matched.
        if (error != nullptr) {
            keyringFailure = QStringLiteral("El llavero del sistema no borró la contraseña: ") +
                             QString::fromUtf8(error->message);
        }
        clearError(error);
    }
    const PrivateJsonFile file(filePath());
    const PrivateJsonFile::Content content = file.read();
    // A file with a problem goes to update as well, which raises the reason, as it may still hold
    // the secret. A usable file without the name is left alone, so no folder or lock file is
    // created for nothing.
    if (!content.problem.isEmpty() || content.object.value(service).toObject().contains(name)) {
        // The file is cleared even when the keyring failed; the keyring's reason is the one told.
        try {
            file.update([&](QJsonObject& root) {
                QJsonObject names = root.value(service).toObject();
                names.remove(name);
                // The last name takes its service along: removing "b" from {"a": {"b": "x"}}
                // leaves {} and not {"a": {}}.
                if (names.isEmpty()) {
                    root.remove(service);
                } else {
                    root.insert(service, names);
                }
            });
        } catch (const Error&) {
            if (keyringFailure.isEmpty()) {
                throw;
            }
        }
    }
    // Raised last, so that a keyring failure does not prevent the file from being cleared.
    if (!keyringFailure.isEmpty()) {
        throw Error(keyringFailure);
    }
}

} // namespace tramidoc::secret_store
