/*
 * Reads the ODBC configuration by two routes: one walks the driver manager's user or system list,
 * the other fetches a single attribute of a single data source from odbc.ini. A product name comes
 * by the second route, from alias to driver text to a table of known fragments. The SQLite lookup
 * is handed the driver text its caller already has and reads the rest from the same section.
 * Nothing is kept here between calls.
 */
#include "data/data_sources.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tramidoc::data_sources {

namespace {

std::vector<DataSource> list(SQLUSMALLINT first)
{
    // A private environment: the driver manager reads the lists afresh for it, so data
    // sources written while the program runs are seen.
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        return {};
    }
    // The version has to be declared before the environment is used; without it the driver manager
    // refuses the listing as a call out of sequence.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                  reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0);
    std::vector<DataSource> sources;
    SQLUSMALLINT direction = first;
    for (;;) {
        std::array<SQLCHAR, SQL_MAX_DSN_LENGTH + 1> name{};
        std::array<SQLCHAR, 1024> description{};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN rc = SQLDataSources(
            env, direction, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength,
            description.data(), static_cast<SQLSMALLINT>(description.size()), &descriptionLength);
        // The end of the list and an error both stop the loop, so a failure part-way still returns
        // the sources read until then. A description too long for its buffer counts as success and
        // is kept cut.
        if (!SQL_SUCCEEDED(rc)) {
            break;
        }
        sources.push_back({QString::fromUtf8(reinterpret_cast<const char*>(name.data())),
                           QString::fromUtf8(reinterpret_cast<const char*>(description.data()))});
        // Continues within the list the first direction chose; asking for the first entry again
        // would return the same one without end.
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return sources;
}

// One attribute of a data source: the user's file first, then the system's; empty when neither
// has it.
QString attribute(const QString& alias, const char* key)
{
    const QByteArray section = alias.toUtf8();
    std::array<char, 4096> value{};
    const int length = SQLGetPrivateProfileString(section.constData(), key, "", value.data(),
                                                  static_cast<int>(value.size()), "odbc.ini");
    // A negative length would tell fromUtf8 to look for the terminator itself, so it is raised to
    // zero and gives an empty text.
    return QString::fromUtf8(value.data(), std::max(length, 0)).trimmed();
}

} // namespace

std::vector<DataSource> user()
{
    return list(SQL_FETCH_FIRST_USER);
}

std::vector<DataSource> system()
{
    return list(SQL_FETCH_FIRST_SYSTEM);
}

std::optional<QString> driverDescription(const QString& alias)
{
    if (alias.isEmpty()) {
        return std::nullopt;
    }
    // The description the lists give is the data source's driver; asking for it alone reads the
    // two files once rather than once per data source listed.
    const QString driver = attribute(alias, "Driver");
    // A section without a Driver entry is treated like an alias that is not registered.
    if (driver.isEmpty()) {
        return std::nullopt;
    }
    return driver;
}

QString productFromDescription(const QString& description)
{
    // The drivers of this platform follow the older rows; later rows win.
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 12> rows{{
        {QLatin1StringView("ACCESS"), QLatin1StringView("ACCESS")},
        {QLatin1StringView("INTERBASE"), QLatin1StringView("INTERBASE")},
        {QLatin1StringView("ADAPTIVE"), QLatin1StringView("SYBASE")},
        {QLatin1StringView("IB7"), QLatin1StringView("INTERBASE")},
        {QLatin1StringView("SQL SERVER"), QLatin1StringView("SQLSERVER")},
        {QLatin1StringView("ORACLE"), QLatin1StringView("ORACLE")},
        {QLatin1StringView("MYSQL"), QLatin1StringView("MYSQL")},
        {QLatin1StringView("DBASE"), QLatin1StringView("DBF")},
        {QLatin1StringView("SQLITE"), QLatin1StringView("SQLITE")},
        {QLatin1StringView("POSTGRES"), QLatin1StringView("POSTGRESQL")},
        {QLatin1StringView("MARIADB"), QLatin1StringView("MYSQL")},
        {QLatin1StringView("MDBTOOLS"), QLatin1StringView("ACCESS")},
    }};
    const QString upper = description.toUpper();
    QString product;
    // The loop has no early exit, which is what lets a later row win: a text holding both "ORACLE"
    // and "MYSQL" ends as MYSQL. "SQLite3" is raised to "SQLITE3", matches only the "SQLITE" row
    // and gives SQLITE.
    for (const auto& [text, name] : rows) {
        if (upper.contains(text)) {
            product = name;
        }
    }
    return product;
}

QString productOfAlias(const QString& alias)
{
    const auto description = driverDescription(alias.toUpper());
    return description ? productFromDescription(*description) : QString();
}

std::optional<SqliteSource> sqliteSource(const QString& alias, const QString& description)
{
    // The whole name must match, not a part of it: "sqlite3" passes, while "SQLite" gives nullopt
    // here even though the product table would call it SQLITE.
    if (description.compare(QLatin1String("SQLite3"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    SqliteSource source;
    source.file = attribute(alias, "Database");
    if (source.file.isEmpty()) {
        return std::nullopt;
    }
    const QString noCreate = attribute(alias, "NoCreat").toLower();
    // Just these four spellings, in any case, turn creation off; a missing entry or any other
    // text, such as "0", leaves it on.
    source.create = !(noCreate == QLatin1String("1") || noCreate == QLatin1String("yes") ||
                      noCreate == QLatin1String("on") || noCreate == QLatin1String("true"));
    return source;
}

} // namespace tramidoc::data_sources
