/*
 * Writes the ini files an ODBC driver manager reads, and edits them as plain text. The constructor
 * lists the drivers found on disk, creates empty source lists and points the environment at them,
 * so it has to run before the process first uses ODBC. Additions go through append, which rewrites
 * the whole file, while removeUser filters the user list section by section. The environment
 * object restores the variables, not this class.
 */
#include "support/odbc_data_sources.h"

#include "support/isolated_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace tramidoc::test {

namespace {

// A section name only: it is absent from knownDrivers, so driverLibrary gives an empty string for
// it.
const QString kSqliteThroughOdbc = QStringLiteral("SQLite3 ODBC");

const std::vector<std::pair<QString, QString>>& knownDrivers()
{
    static const std::vector<std::pair<QString, QString>> drivers{
        {QStringLiteral("SQLite3"), QStringLiteral("libsqlite3odbc.so")},
        {QStringLiteral("PostgreSQL Unicode"), QStringLiteral("psqlodbcw.so")},
        {QStringLiteral("MariaDB Unicode"), QStringLiteral("libmaodbc.so")},
        {QStringLiteral("MDBTools"), QStringLiteral("libmdbodbc.so")},
    };
    return drivers;
}

// A file that cannot be opened reads as empty text, so append then starts a new list.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

void writeAll(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    file.write(text.toUtf8());
}

} // namespace

// Matches the name exactly, case included, then returns the first existing file in folder order.
// An unknown name and a driver that is not installed both give an empty string.
QString OdbcDataSources::driverLibrary(const QString& driver)
{
    QString library;
    for (const auto& [name, file] : knownDrivers()) {
        if (name == driver) {
            library = file;
        }
    }
    if (library.isEmpty()) {
        return {};
    }
    QStringList folders{QStringLiteral("/usr/lib/odbc"), QStringLiteral("/usr/lib64/odbc")};
    const QDir lib(QStringLiteral("/usr/lib"));
    // Covers per-architecture folders, such as /usr/lib/x86_64-linux-gnu/odbc.
    for (const QString& sub : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        folders << lib.filePath(sub + QStringLiteral("/odbc"));
    }
    for (const QString& folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + library;
        if (QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
    return {};
}

OdbcDataSources::OdbcDataSources(IsolatedEnvironment& env)
    : userFile_(env.path(QStringLiteral("odbc/user.ini"))),
      systemFolder_(env.path(QStringLiteral("odbc/system")))
{
    // The user file sits in the parent folder "odbc", so this one call makes the folders for both
    // lists.
    QDir().mkpath(systemFolder_);
    QString drivers;
    for (const auto& [name, file] : knownDrivers()) {
        const QString library = driverLibrary(name);
        if (!library.isEmpty()) {
            drivers += QLatin1Char('[') + name + QStringLiteral("]\nDescription=") + name +
                       QStringLiteral("\nDriver=") + library + QStringLiteral("\n\n");
        }
    }
    // Registers the SQLite library a second time, under the other name.
    if (const QString sqlite = driverLibrary(QStringLiteral("SQLite3")); !sqlite.isEmpty()) {
        drivers += QLatin1Char('[') + kSqliteThroughOdbc + QStringLiteral("]\nDriver=") + sqlite +
                   QStringLiteral("\n\n");
    }
    writeAll(systemFolder_ + QStringLiteral("/odbcinst.ini"), drivers);
    writeAll(systemFolder_ + QStringLiteral("/odbc.ini"), {});
    writeAll(userFile_, {});
    env.setVariable("ODBCSYSINI", QFile::encodeName(systemFolder_));
    env.setVariable("ODBCINI", QFile::encodeName(userFile_));
}

// Adds one section at the end: name "A" with driver "SQLite3" and Database=/x.db gives the lines
// [A], Driver=SQLite3, Database=/x.db and a blank one. Names are not compared with those present,
// so a repeated name makes a second section. Values are written as they come, without escaping.
void OdbcDataSources::append(const QString& file, const QString& name, const QString& driver,
                             const Attributes& attributes)
{
    QString text = readAll(file);
    text += QLatin1Char('[') + name + QStringLiteral("]\nDriver=") + driver + QLatin1Char('\n');
    for (const auto& [key, value] : attributes) {
        text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    writeAll(file, text);
}

void OdbcDataSources::addUser(const QString& name, const QString& driver,
                              const Attributes& attributes)
{
    append(userFile_, name, driver, attributes);
}

void OdbcDataSources::addSystem(const QString& name, const QString& driver,
                                const Attributes& attributes)
{
    append(systemFolder_ + QStringLiteral("/odbc.ini"), name, driver, attributes);
}

void OdbcDataSources::addSqlite(const QString& name, const QString& file)
{
    addUser(name, QStringLiteral("SQLite3"), {{QStringLiteral("Database"), file}});
}

void OdbcDataSources::addSqliteThroughOdbc(const QString& name, const QString& file)
{
    addUser(name, kSqliteThroughOdbc, {{QStringLiteral("Database"), file}});
}

// Drops every section with this name, from its header to the next header. With [A], [B], [C] and
// name "B", skipping turns on at [B] and off at [C]. An unknown name removes no entry.
void OdbcDataSources::removeUser(const QString& name)
{
    const QStringList lines = readAll(userFile_).split(QLatin1Char('\n'));
    QString kept;
    bool skipping = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            // Compares the whole line, so removing "A" leaves [AB] alone.
            skipping = line == QLatin1Char('[') + name + QLatin1Char(']');
        }
        if (!skipping) {
            kept += line + QLatin1Char('\n');
        }
    }
    // Splitting text that ends in a newline yields a last empty piece, which the loop turns into
    // one more blank line; trimming stops these from piling up. The newline put back keeps the
    // next appended header on its own line.
    writeAll(userFile_, kept.trimmed() + QLatin1Char('\n'));
}

} // namespace tramidoc::test
