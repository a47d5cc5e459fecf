#include "data/engine_messages.h"

#include "common/error.h"
#include "common/system_messages.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <vector>

namespace tramidoc::engine_messages {

namespace {

Q_LOGGING_CATEGORY(lcEngine, "tramidoc.motor")

// One common diagnostic: what its text (or its SQLSTATE) looks like and its sentence; `named`,
// when there, is the sentence for a pattern whose capture (a file or database name) was found.
struct Known {
    const char16_t* pattern;
    const char16_t* sentence;
    const char16_t* named = nullptr;
};

// In order: the first that matches a line gives its sentence. Patterns are matched without
// regard to case against "STATE: text".
const std::array kKnown{
    // Opening a connection.
    Known{u"password authentication failed|authentication failed|access denied for user|"
          u"^28P01:|^28000:",
          u"El servidor de la base de datos rechazó el usuario o la contraseña; compruebe la "
          u"contraseña de la base de datos (tramidocctl config secret DBPASS)"},
    Known{u"no pg_hba\\.conf entry",
          u"El servidor de la base de datos no admite conexiones desde este equipo; pida a quien "
          u"lo administra que lo habilite"},
    Known{u"database \"([^\"]*)\" does not exist|unknown database '([^']*)'|^3D000:",
          u"La base de datos no existe en el servidor; compruebe su nombre en la fuente de datos",
          u"La base de datos \"%1\" no existe en el servidor; compruebe su nombre en la fuente de "
          u"datos"},
    Known{u"data source name not found|^IM002:",
          u"La fuente de datos no está registrada; regístrela (tramidocctl init) o compruebe su "
          u"nombre"},
    Known{u"^IM003:|can't open lib",
          u"No se pudo cargar el controlador ODBC de la fuente de datos; compruebe que esté "
          u"instalado"},
    Known{u"connection refused|could not connect to server|can't connect to (mysql |mariadb )?"
          u"server|could not translate host name|unknown (mysql |mariadb )?server host|"
          u"no route to host|network is unreachable|connection timed out|^08001:",
          u"No se pudo llegar al servidor de la base de datos; compruebe que esté en marcha y que "
          u"la red llegue a él"},
    Known{u"too many connections|too many clients|^53300:",
          u"El servidor de la base de datos no admite más conexiones ahora; vuelva a intentarlo "
          u"más tarde"},
    // A connection that was open.
    Known{u"^57P0[123]:|terminating connection due to administrator command|"
          u"the database system is (starting up|shutting down|in recovery mode)|"
          u"server shutdown in progress",
          u"El servidor de la base de datos se reinició o se está deteniendo; vuelva a intentarlo "
          u"en unos momentos y, si sigue, avise a quien administra el servidor"},
    Known{u"^08S01:|^08006:|^08003:|server closed the connection unexpectedly|"
          u"lost connection to|server has gone away|no connection to the server|"
          u"connection to server was lost|could not receive data from server",
          u"Se perdió la conexión con el servidor de la base de datos; compruebe la red y vuelva "
          u"a intentarlo"},
    // Statements.
    Known{u"database or disk is full(?: \\((.+)\\))?|^53100:|no space left on device|"
          u"the table .* is full|disk full",
          u"No hay espacio en el disco de la base de datos; libere espacio en ese disco y vuelva "
          u"a intentarlo",
          u"No hay espacio en el disco de la base de datos \"%1\"; libere espacio en ese disco y "
          u"vuelva a intentarlo"},
    Known{u"database is locked|database table is locked|^55P03:|^40P01:|^40001:|"
          u"lock wait timeout exceeded|deadlock found",
          u"La base de datos está ocupada por otro puesto; vuelva a intentarlo en unos momentos"},
    Known{u"attempt to write a readonly database|^25006:|read-only transaction",
          u"La base de datos es de solo lectura; pida permiso de escritura a quien la administra"},
    Known{u"unable to open database file",
          u"No se pudo abrir el archivo de la base de datos; compruebe que exista y que tenga "
          u"permiso para usarlo"},
    Known{u"disk I/O error",
          u"Falló la lectura o escritura del disco de la base de datos; compruebe el disco"},
    Known{u"database disk image is malformed|file is not a database",
          u"El archivo de la base de datos está dañado o no es una base de datos; restáurelo "
          u"desde una copia"},
    Known{u"^HYT00:|^57014:|query timeout expired|canceling statement due to statement timeout",
          u"La base de datos tardó demasiado en responder; vuelva a intentarlo"},
};

// A diagnostic: its SQLSTATE (five capitals and digits, one digit at least) and text, at the
// start of a line or after the program's own words and ": ".
const QRegularExpression kDiagnostic(QStringLiteral("^(.*?: )?((?=[A-Z]*[0-9])[0-9A-Z]{5}: .*)$"));

QString firstLetterLower(QString text)
{
    if (text.size() > 1 && text[1].isLower()) {
        text[0] = text[0].toLower();
    }
    return text;
}

} // namespace

std::optional<QString> sentence(const QString& diagnostic)
{
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> compiled;
        compiled.reserve(kKnown.size());
        for (const Known& known : kKnown) {
            compiled.emplace_back(QString::fromUtf16(known.pattern),
                                  QRegularExpression::CaseInsensitiveOption);
        }
        return compiled;
    }();
    for (size_t k = 0; k < kKnown.size(); ++k) {
        const Known& known = kKnown.at(k);
        const QRegularExpressionMatch match = patterns.at(k).match(diagnostic);
        if (!match.hasMatch()) {
            continue;
        }
        for (int capture = 1; capture <= patterns.at(k).captureCount(); ++capture) {
            if (known.named != nullptr && !match.captured(capture).isEmpty()) {
                return QString::fromUtf16(known.named).arg(match.captured(capture));
            }
        }
        return QString::fromUtf16(known.sentence);
    }
    return std::nullopt;
}

QString connectionFailure(const QString& diagnostics)
{
    const QStringList lines = diagnostics.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (std::optional<QString> known = sentence(line)) {
            return *known;
        }
    }
    const QString state = lines.isEmpty() ? QString() : lines.first().left(5);
    return QStringLiteral("La base de datos rechazó la conexión (código %1)").arg(state);
}

QString forPerson(const QString& message)
{
    // Each line with what ends it, so that the text keeps its own breaks.
    static const QRegularExpression kLine(QStringLiteral("([^\r\n]*)(\r\n|\r|\n|$)"));
    QString result;
    bool inRun = false; // the later lines of a run whose sentence is written are left out
    for (auto it = kLine.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch line = it.next();
        if (line.capturedLength(0) == 0) {
            break;
        }
        const QRegularExpressionMatch diagnostic = kDiagnostic.match(line.captured(1));
        if (!diagnostic.hasMatch()) {
            inRun = false;
            result += line.captured(0);
            continue;
        }
        const QString prefix = diagnostic.captured(1);
        if (inRun && prefix.isEmpty()) {
            continue;
        }
        const std::optional<QString> known = sentence(diagnostic.captured(2));
        if (!known) {
            result += line.captured(0);
            continue;
        }
        inRun = true;
        result +=
            prefix + (prefix.isEmpty() ? *known : firstLetterLower(*known)) + line.captured(2);
    }
    // A run told by its first line may leave the break of a line that was left out.
    while ((result.endsWith(QLatin1Char('\n')) || result.endsWith(QLatin1Char('\r'))) &&
           !(message.endsWith(QLatin1Char('\n')) || message.endsWith(QLatin1Char('\r')))) {
        result.chop(1);
    }
    result = system_messages::translated(result);
    // The lines that changed, as the engine or the system wrote them.
    static const QRegularExpression kBreak(QStringLiteral("[\r\n]+"));
    const QStringList told = result.split(kBreak);
    QStringList replaced;
    for (const QString& line : message.split(kBreak)) {
        if (!told.contains(line)) {
            replaced << line;
        }
    }
    log(replaced.join(QLatin1Char('\n')));
    return result;
}

QString forPerson(const Error& error)
{
    if (!error.detail().isEmpty()) {
        log(error.detail());
    }
    return forPerson(error.message());
}

void log(const QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    QString logged = text;
    logged.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qCWarning(lcEngine).noquote() << logged;
}

} // namespace tramidoc::engine_messages
