/*
 * Shows the configuration, changes one value of it, or stores a password. The values live in three
 * places, each with its own path: the catalogue's configuration record, which needs a session; the
 * preferences written SECCION/CLAVE, which are stored without one; and the secret store, fed from
 * standard input. In run, the password check comes before the split between record and
 * preferences, so it covers both.
 */
#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/secret_store.h"
#include "common/settings_store.h"
#include "ctl/command_registry.h"
#include "ctl/session_access.h"

#include <QTextStream>

#include <unistd.h>

#include <functional>
#include <map>
#include <optional>

namespace tramidoc::ctl {

namespace {

// Settings the system reads, shown by "config": the configuration dialog's, then the others;
// passwords are never shown.
const QStringList& shownSettings()
{
    // The list is built once, on the first call. A key added to configurationSettingKeys appears
    // here by itself, but show prints each value in clear, so no key that holds a password may be
    // added.
    static const QStringList settings =
        configurationSettingKeys() + QStringList{
                                         QStringLiteral("CONFIGURACION/TIPO"),
                                         QStringLiteral("DIRECTORIOS/TEMP"),
                                         QStringLiteral("DIRECTORIOS/IN"),
                                         QStringLiteral("DIRECTORIOS/OUT"),
                                         QStringLiteral("WEBSERVICES/RADE_URL"),
                                         QStringLiteral("WEBSERVICES/RELAY_URL"),
                                         QStringLiteral("WEBSERVICES/CA_FILE"),
                                         QStringLiteral("BASEDATOS/TIMEOUT_CONSULTA"),
                                         QStringLiteral("BASEDATOS/ESPERA_BLOQUEO"),
                                     };
    return settings;
}

// A password on a command line stays in the shell's history and shows in the process list: such
// keys are taken only by "config secret", from standard input.
bool namesPassword(const QString& key)
{
    // Only the part after the last slash counts: BASEDATOS/DBPASS gives DBPASS and is refused, as
    // is PASSFTP without a section, while a section name containing PASS refuses nothing.
    return key.section(QLatin1Char('/'), -1).contains(QLatin1String("PASS"), Qt::CaseInsensitive);
}

// Raises Error naming the key for text that is not wholly a number or does not fit an int, so that
// toInt's 0 on failure is not stored as a value.
int toInteger(const QString& key, const QString& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok) {
        throw Error(QStringLiteral("%1 espera un número: %2").arg(key, value));
    }
    return number;
}

// Accepts just 0 and 1, the same form in which show prints the flags; 2 raises Error instead of
// counting as true.
bool toFlag(const QString& key, const QString& value)
{
    const int number = toInteger(key, value);
    if (number != 0 && number != 1) {
        throw Error(QStringLiteral("%1 espera 0 o 1: %2").arg(key, value));
    }
    return number == 1;
}

// Writes name, tab and value on each line: first the record, then the preferences, then whether
// the FTP password is stored. The session must have been opened with the image server for its
// state to be worth showing.
void show(ProgramSession& session)
{
    const __config& c = session.catalogue().configuration;
    QTextStream out(stdout);
    out << "ipserver\t" << c.ip << '\n'
        << "port\t" << c.port << '\n'
        << "ult_act\t" << c.ult_act << '\n'
        << "RUC\t" << c.nro_doc << '\n'
        << "tipo_doc\t" << c.tipo_doc << '\n'
        << "tipo_store\t" << c.tipo_store << '\n'
        << "directorio\t" << c.directorio << '\n'
        << "no_valida_res\t" << (c.no_valida_resolucion ? 1 : 0) << '\n'
        << "no_valida_color\t" << (c.no_valida_BN ? 1 : 0) << '\n';
    // The key is split at its first slash: DIRECTORIOS/TEMP is read as section DIRECTORIOS, key
    // TEMP.
    for (const QString& setting : shownSettings()) {
        out << setting << '\t'
            << leo_ini({}, setting.section(QLatin1Char('/'), 0, 0),
                       setting.section(QLatin1Char('/'), 1))
            << '\n';
    }
    // Only the presence of the password is tested; its text does not reach the output.
    out << "CONFIGURACION/PASSFTP\t"
        << (secret_store::lookup(QStringLiteral("Norvalia"), QStringLiteral("PASSFTP"))
                ? QStringLiteral("(guardada)")
                : QStringLiteral("(sin guardar)"))
        << '\n';
    if (!session.estado().isEmpty()) {
        out << "servidor\t" << session.estado() << '\n';
    }
}

// Changes one field and saves the whole record. The keys of the table must be in lower case
// because the lookup lowers what was typed, so the RUC that show prints finds ruc. A value that
// fails its check raises Error inside the setter, before salvo, and nothing is saved.
void setRecordField(__config& c, const QString& key, const QString& value)
{
    const std::map<QString, std::function<void()>> fields{
        {QStringLiteral("ipserver"), [&] { c.ip = value; }},
        {QStringLiteral("port"), [&] { c.port = toInteger(key, value); }},
        {QStringLiteral("ruc"), [&] { c.nro_doc = value; }},
        {QStringLiteral("tipo_doc"), [&] { c.tipo_doc = toInteger(key, value); }},
        {QStringLiteral("tipo_store"),
         [&] {
             const int kind = toInteger(key, value);
             // The check runs on a local number, so a kind such as 3 is refused before it touches
             // the record.
             if (kind < 0 || kind > 2) {
                 throw Error(QStringLiteral("tipo_store es 0 (FTP), 1 (directorio) o 2 (base)"));
             }
             c.tipo_store = kind;
         }},
        {QStringLiteral("directorio"), [&] { c.directorio = value; }},
        {QStringLiteral("no_valida_res"), [&] { c.no_valida_resolucion = toFlag(key, value); }},
        {QStringLiteral("no_valida_color"), [&] { c.no_valida_BN = toFlag(key, value); }},
    };
    const auto it = fields.find(key.toLower());
    if (it == fields.end()) {
        throw Error(QStringLiteral("Campo de configuración desconocido: ") + key);
    }
    it->second();
    c.salvo();
}

// Reads a password from standard input (asked without echo on a terminal), so that it never
// stands on a command line or in a shell's history.
int storeSecret(const QString& name)
{
    const QStringList known{QStringLiteral("PASSFTP"), QStringLiteral("DBPASS"),
                            QStringLiteral("PROXYPASS")};
    // Secrets are stored under the upper-case name, so dbpass and DBPASS set the same one.
    const QString upper = name.toUpper();
    if (!known.contains(upper)) {
        throw Error(
            QStringLiteral("Contraseña desconocida: %1 (PASSFTP, DBPASS o PROXYPASS)").arg(name));
    }
    std::optional<QString> value;
    // On a terminal the person is asked; with a pipe or a file as input, just the first line is
    // read, without its line end, so a script can supply the password.
    if (isatty(STDIN_FILENO) == 1) {
        value = notifier().inputText(QStringLiteral("Contraseña"), upper, QString(), true);
    } else {
        value = QTextStream(stdin).readLine();
    }
    // No answer, an empty line and the end of the input all stop here, so a stored password is not
    // replaced by an empty one.
    if (!value || value->isEmpty()) {
        throw Error(QStringLiteral("No se indicó la contraseña"));
    }
    try {
        secret_store::store(QStringLiteral("Norvalia"), upper, *value);
    } catch (const Error& e) {
        throw Error(QStringLiteral("No se pudo guardar la contraseña: ") + e.message());
    }
    return 0;
}

int run(QStringList arguments)
{
    // The switches must go first, since the forms below are told apart by the number of arguments
    // left.
    const QStringList switches = takeStartSwitches(arguments);
    if (arguments.isEmpty()) {
        auto session = openSession(switches, {.searchLists = false, .imageServer = true});
        show(*session);
        return 0;
    }
    // Handled before any session is opened, so the database password can be stored even while the
    // connection that needs it fails.
    if (arguments.first() == QLatin1String("secret") && arguments.size() == 2) {
        return storeSecret(arguments.at(1));
    }
    if (arguments.first() != QLatin1String("set") || arguments.size() != 3) {
        throw Error(QStringLiteral("Uso: config | config set CLAVE VALOR | config secret NOMBRE"));
    }
    const QString key = arguments.at(1);
    const QString value = arguments.at(2);
    if (namesPassword(key)) {
        throw Error(QStringLiteral("%1 es una contraseña y no se acepta en la línea de órdenes: "
                                   "guárdela con \"tramidocctl config secret NOMBRE\" "
                                   "(PASSFTP, DBPASS o PROXYPASS), que la lee de la entrada "
                                   "estándar")
                        .arg(key));
    }
    // A slash marks a preference. The first one divides the key, so A/B/C is section A, name B/C,
    // while /X and A/ each leave one half empty and are refused.
    if (key.contains(QLatin1Char('/'))) {
        const QString section = key.section(QLatin1Char('/'), 0, 0);
        const QString name = key.section(QLatin1Char('/'), 1);
        if (section.isEmpty() || name.isEmpty()) {
            throw Error(QStringLiteral("Una preferencia se escribe SECCION/CLAVE: ") + key);
        }
        // The configuration dialog's settings are checked and stored as the dialog stores them.
        if (!isConfigurationSettingKey(key)) {
            salvo_ini({}, section, name, value);
        } else if (const Refusable<> set = setConfigurationSetting(key, value); !set) {
            throw Error(set.error().text);
        }
        return 0;
    }
    // Without a slash the key is a field of the record, which is kept by the catalogue and
    // therefore needs the session.
    auto session = openSession(switches);
    setRecordField(session->catalogue().configuration, key, value);
    return 0;
}

const CommandRegistrar registrar{{
    QStringLiteral("config"),
    QStringLiteral("config | config set CLAVE VALOR | config secret PASSFTP|DBPASS|PROXYPASS"),
    QStringLiteral("muestra el registro de configuración y las preferencias; cambia un campo del "
                   "registro (ipserver, port, RUC, tipo_doc, tipo_store, directorio, "
                   "no_valida_res, no_valida_color) o una preferencia escrita SECCION/CLAVE "
                   "(las de la ventana de configuración con sus valores posibles); "
                   "guarda en el almacén de contraseñas una leída de la entrada estándar"),
    run,
}};

} // namespace

} // namespace tramidoc::ctl
