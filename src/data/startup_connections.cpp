/*
 * Turns the command line into two database aliases and a flag, then opens the catalogue and, if
 * asked, the customs database. Both are opened from the one record ParametrosBase returns, so its
 * fields are set again before each attempt. The catalogue comes first, and its failure ends the
 * work before customs is tried. A final failure is logged and shown here; the caller learns of it
 * from connected() on the result.
 */
#include "data/startup_connections.h"

#include "common/error.h"
#include "common/notifier.h"
#include "common/text_routines.h"
#include "data/database_account.h"
#include "data/engine_messages.h"

#include <QDir>

namespace tramidoc {

StartupSwitches readStartSwitches(const QStringList& arguments)
{
    StartupSwitches switches;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) {
            break;
        }
        // The value is upper-cased along with the name: "--alias=scan" gives the alias "SCAN".
        const QString upper = argument.toUpper();
        QString name = doy_campo(upper, 1, QLatin1Char('='), false);
        const QString value = doy_campo(upper, 2, QLatin1Char('='), false);
        // Two dashes give way to one slash, so "--ELIMINAR" meets the same comparison as
        // "/ELIMINAR".
        if (name.startsWith(QLatin1String("--"))) {
            name = QLatin1Char('/') + name.mid(2);
        }
        if (name == QLatin1String("/ALIAS")) {
            switches.catalogueAlias = value;
        } else if (name == QLatin1String("/ADUANA")) {
            switches.customsAlias = value;
        } else if (name == QLatin1String("/ELIMINAR")) {
            switches.eliminar = true;
        }
    }
    return switches;
}

TDBParameters& ParametrosBase()
{
    // Built on the first call and handed out by reference: what one connection sets is still there
    // for the next.
    static TDBParameters record;
    return record;
}

StartupConnections connectDatabases(const StartupSwitches& switches, bool customs)
{
    StartupConnections result;
    // The folder the program was started in, as the messages show it.
    const QString folder = QDir::currentPath();
    TDBParameters& params = ParametrosBase();

    result.BaseImagenes = std::make_unique<DBConn>();
    params.Username = database_account::user();
    params.Password = database_account::password();
    params.Alias = switches.catalogueAlias;
    try {
        result.BaseImagenes->open(params);
    } catch (const Error& e) {
        // The reason replaces the database file that the other platform would have tried.
        engine_messages::log(e.detail());
        mensaje_error(QStringLiteral("No se pudo conectar a base de datos de Imagenes\r") +
                      QStringLiteral("ODBC: ") + switches.catalogueAlias + QStringLiteral("\r") +
                      e.message());
        return result;
    }

    if (!customs) {
        return result;
    }
    result.BaseAduana = std::make_unique<DBConn>();
    params.Username = database_account::user();
    params.Password = database_account::password();
    params.Alias = switches.customsAlias;
    // Why the named database refused, told after the fixed lines when every attempt fails.
    QString reason;
    QString detail;
    bool connected = true;
    try {
        result.BaseAduana->open(params);
    } catch (const Error& e) {
        reason = e.message();
        detail = e.detail();
        connected = false;
    }
    // Only the first attempt goes through open, whose Error carries the text; the fallbacks answer
    // with a bool, so the reason told is that of the switch's alias.
    if (!connected) {
        params.Alias = QStringLiteral("DNA");
        connected = result.BaseAduana->Connect(params);
    }
    if (!connected) {
        // Alias still holds "DNA" here; Path is set only for this last attempt and stays in the
        // shared record afterwards.
        params.Path = folder + QStringLiteral("/dna.mdb");
        connected = result.BaseAduana->Connect(params);
    }
    if (!connected) {
        engine_messages::log(detail);
        mensaje_error(QStringLiteral("No se pudo conectar a base de datos de Aduana\r") +
                      QStringLiteral("No se encuentra ") + folder + QStringLiteral("/dna.mdb") +
                      QStringLiteral("\rODBC: ") + switches.customsAlias + QStringLiteral("\r") +
                      reason);
    }
    return result;
}

} // namespace tramidoc
