#include "common/settings_store.h"

#include "common/clock.h"
#include "common/error.h"
#include "common/notifier.h"
#include "common/program_identity.h"
#include "common/text_routines.h"
#include "common/user_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>

namespace tramidoc {

namespace {

const QString kMaker = QStringLiteral("Software\\Norvalia");

// The program's name as the INI routines take it: the file name without its last extension.
QString iniProgramName(const QString& archivo)
{
    // A given file lends its own name whatever program runs: "x/otro.ini" gives "otro", and
    // "a.b.ini" gives "a.b".
    const QString name =
        archivo.isEmpty() ? program::executableFileName() : QFileInfo(archivo).fileName();
    return QFileInfo(name).completeBaseName();
}

// As the program-value routines take it, with the one renamed product.
QString registryProgramName()
{
    const QString name = QFileInfo(program::executableFileName()).completeBaseName();
    return name.toUpper() == QLatin1String("QUENDA") ? QStringLiteral("BRISOL") : name;
}

// The INI file's text: a byte-order mark chooses UTF-8 or UTF-16; without one, UTF-8 when the
// bytes are valid UTF-8, else ISO-8859-1.
QString decodeIni(const QByteArray& bytes)
{
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        QString text = decoder.decode(bytes);
        // A mark left in the text would stick to the first line and keep a section header there
        // from matching.
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        return text;
    }
    // Stateless decoding counts a sequence cut short at the end as an error instead of waiting for
    // more bytes. A Latin-1 "ño" (F1 6F) is not valid UTF-8, so such a file takes the fallback
    // below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes);
}

std::optional<QString> searchIni(const QString& path, const QString& seccion, const QString& clave)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString header = QLatin1Char('[') + seccion.toUpper() + QLatin1Char(']');
    const QString wanted = clave.toUpper();
    bool inSection = false;
    const QStringList lines = decodeIni(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Splitting on "\n" leaves the "\r" of "\r\n" files, which would spoil the header match
        // and end up in values.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        if (!inSection) {
            // The whole line must equal the header, ignoring case; "[A]" followed by a space does
            // not open section A.
            inSection = line.toUpper() == header;
            continue;
        }
        // The search runs on past later section headers: a key missing from its own section is
        // still taken from a later one.
        if (doy_campo(line, 1, QLatin1Char('='), false).toUpper() == wanted) {
            // Skips the key and one "=", so the value keeps later ones: for key RUTA, "Ruta=a=b"
            // gives "a=b". The first match ends the search, even with an empty value.
            return line.mid(clave.size() + 1);
        }
    }
    return std::nullopt;
}

} // namespace

namespace settings {

// Gives an absolute path, or empty text when neither place has the file. An absolute `archivo` is
// looked for as it stands, since QDir::filePath does not prefix it.
QString iniFilePath(const QString& archivo)
{
    const QString name =
        archivo.isEmpty() ? iniProgramName(QString()) + QStringLiteral(".ini") : archivo;
    // Relative names are the working folder's, never the folder a command was started from.
    const QString own = QDir(program::workingFolder()).filePath(name);
    if (QFileInfo::exists(own)) {
        return QFileInfo(own).absoluteFilePath();
    }
    // Only the file name is kept here: "sub/x.ini" is looked for as "/etc/x.ini".
    const QString fallback =
        doy_directorio_windows() + QLatin1Char('/') + QFileInfo(name).fileName();
    return QFileInfo::exists(fallback) ? fallback : QString();
}

QString programKey()
{
    return kMaker + QLatin1Char('\\') + registryProgramName();
}

QString iniKey(const QString& archivo, const QString& seccion)
{
    return kMaker + QLatin1Char('\\') + iniProgramName(archivo) + QStringLiteral("\\Ini\\") +
           seccion;
}

} // namespace settings

QString leo_ini(const QString& archivo, const QString& seccion, const QString& clave)
{
    UserRegistry registry;
    const QString key = settings::iniKey(archivo, seccion);
    // Read first: a store that cannot be read is told here, and nothing is written to it.
    const std::optional<QString> stored = registry.readString(key, clave);
    if (stored && !stored->isEmpty()) {
        return *stored;
    }
    // A store that cannot be written still lets the INI file answer.
    bool opened = true;
    try {
        registry.createKey(key);
        if (!stored && !registry.valueExists(key, clave)) {
            registry.writeString(key, clave, QString());
        }
    } catch (const Error&) {
        opened = false;
    }
    const QString path = settings::iniFilePath(archivo);
    if (path.isEmpty()) {
        return {};
    }
    const auto found = searchIni(path, seccion, clave);
    if (!found || found->isEmpty()) {
        return {};
    }
    if (opened) {
        try {
            registry.writeString(key, clave.toUpper(), *found);
        } catch (const Error&) {
            // The value found is the answer; keeping it is a convenience.
        }
    }
    return *found;
}

// Unlike leo_ini, this leaves the registry untouched, so a password can be seeded without putting
// a plain copy in the settings.
std::optional<QString> settings::seedValue(const QString& seccion, const QString& clave)
{
    const QString path = iniFilePath({});
    if (path.isEmpty()) {
        return std::nullopt;
    }
    auto found = searchIni(path, seccion, clave);
    if (!found || found->isEmpty()) {
        return std::nullopt;
    }
    return found;
}

void salvo_ini(const QString& archivo, const QString& seccion, const QString& clave,
               const QString& valor)
{
    UserRegistry registry;
    const QString key = settings::iniKey(archivo, seccion);
    registry.createKey(key);
    registry.writeString(key, clave, valor);
}

void registro_version()
{
    UserRegistry registry;
    try {
        registry.createKey(kMaker);
    } catch (const Error&) {
        if (!registry.keyExists(kMaker)) {
            notifier().information(QStringLiteral("No se pudo abrir Clave en registro"));
            return;
        }
    }
    const QString name = QFileInfo(program::executableFileName()).baseName();
    const QString key = kMaker + QLatin1Char('\\') + name;
    // Only informative: the program runs on without it.
    try {
        registry.createKey(key);
        registry.writeString(key, QStringLiteral("Path"), program::executableFilePath());
        registry.writeString(key, QStringLiteral("Version"), doy_version(4));
    } catch (const Error&) {
    }
}

void salvo_registro(const QString& nombre, const QString& valor)
{
    UserRegistry registry;
    registry.createKey(settings::programKey());
    registry.writeString(settings::programKey(), nombre, valor);
}

void writeRegistryInteger(const QString& name, qint64 value)
{
    UserRegistry registry;
    registry.createKey(settings::programKey());
    registry.writeInteger(settings::programKey(), name, value);
}

QString leo_registro(const QString& nombre)
{
    return UserRegistry().readString(settings::programKey(), nombre).value_or(QString());
}

qint64 leo_registro_entero(const QString& nombre)
{
    // A missing value and a stored 0 look the same to the caller.
    return UserRegistry().readInteger(settings::programKey(), nombre).value_or(0);
}

bool es_desarrollo()
{
    // Only the exact value 1 counts; a missing value reads as 0 and gives false.
    return leo_registro_entero(QStringLiteral("DESA")) == 1;
}

bool es_temporada_fiestas()
{
    const QDate today = Clock::today();
    // The range runs from 20 December to 6 January, both included. It crosses the year's end,
    // hence the two tests; 19 December and 7 January fall outside.
    return (today.month() == 12 && today.day() > 19) || (today.month() == 1 && today.day() < 7);
}

QString doy_directorio_windows()
{
    return QStringLiteral("/etc");
}

QString doy_directorio_temp()
{
    // TMPDIR wins over TEMP; with neither set the result is empty, which callers must allow for.
    QString dir = qEnvironmentVariable("TMPDIR");
    if (dir.isEmpty()) {
        dir = qEnvironmentVariable("TEMP");
    }
    // The size test keeps the root: "/tmp//" becomes "/tmp", while "/" stays as it is.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) {
        dir.chop(1);
    }
    return dir;
}

} // namespace tramidoc
