#include "data/sqlite_connection.h"

#include "common/error.h"

#include <QByteArray>
#include <QFile>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace tramidoc::sql {

namespace {

// Declared sizes the driver gives types that state none.
constexpr qint64 kTextSize = 255;
constexpr qint64 kLongTextSize = 65536;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void fail(sqlite3* db)
{
    throw Error(QStringLiteral("HY000: ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

// The whole statement text has been read once only blanks and separators are left.
bool onlySeparators(const char* tail)
{
    for (const char* c = tail; *c != '\0'; ++c) {
        if (*c != ';' && *c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') {
            return false;
        }
    }
    return true;
}

// Rows given to a reader at a time, when the result is read in blocks.
constexpr size_t kBlockRows = 1024;

void describeColumns(sqlite3_stmt* statement, Result& result)
{
    result.columns.clear();
    const int columnCount = sqlite3_column_count(statement);
    for (int c = 0; c < columnCount; ++c) {
        result.columns.push_back(sqliteColumn(QString::fromUtf8(sqlite3_column_name(statement, c)),
                                              sqlite3_column_decltype(statement, c)));
    }
}

// A column without a declared type (an expression) takes the type of its first value.
void typeUndeclared(sqlite3_stmt* statement, Result& result)
{
    for (int c = 0; c < static_cast<int>(result.columns.size()); ++c) {
        if (sqlite3_column_decltype(statement, c) != nullptr) {
            continue;
        }
        Column& column = result.columns[static_cast<size_t>(c)];
        switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
            column.sqlType = SQL_INTEGER;
            column.size = 10;
            column.wholeNumber = true;
            break;
        case SQLITE_FLOAT:
            column.sqlType = SQL_DOUBLE;
            column.size = 54;
            break;
        default: break;
        }
    }
}

void appendWholeNumber(sqlite3_stmt* statement, int c, int stored, Result& result)
{
    if (stored != SQLITE_TEXT) {
        result.appendInteger(sqlite3_column_int64(statement, c));
        return;
    }
    // A text in a whole-number column gives its leading number, and none without one.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text) {
        result.appendNull();
    } else {
        result.appendInteger(number);
    }
}

void appendRow(sqlite3_stmt* statement, Result& result)
{
    const int columnCount = static_cast<int>(result.columns.size());
    for (int c = 0; c < columnCount; ++c) {
        const int stored = sqlite3_column_type(statement, c);
        if (stored == SQLITE_NULL) {
            result.appendNull();
        } else if (result.columns[static_cast<size_t>(c)].wholeNumber) {
            appendWholeNumber(statement, c, stored, result);
        } else if (stored == SQLITE_BLOB) {
            // As the driver writes binary values as text: a literal in hexadecimal.
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
            const QByteArray literal =
                "X'" +
                QByteArray::fromRawData(bytes, sqlite3_column_bytes(statement, c))
                    .toHex()
                    .toUpper() +
                "'";
            result.appendValue(literal.constData(), static_cast<size_t>(literal.size()));
        } else {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            result.appendValue(text, static_cast<size_t>(sqlite3_column_bytes(statement, c)));
        }
    }
}

// Steps through the rows, calling `full` whenever `blockRows` rows are held and once at the end.
void readRows(sqlite3* db, sqlite3_stmt* statement, Result& result, size_t blockRows,
              const std::function<void()>& full)
{
    describeColumns(statement, result);
    bool first = true;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            fail(db);
        }
        if (first) {
            typeUndeclared(statement, result);
            first = false;
        }
        appendRow(statement, result);
        if (full && result.rowCount() >= blockRows) {
            full();
            result.clearRows();
        }
    }
    if (full) {
        full();
    }
}

Statement prepare(sqlite3* db, const char*& next)
{
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, next, -1, &prepared, &tail) != SQLITE_OK) {
        fail(db);
    }
    next = tail;
    return Statement(prepared);
}

} // namespace

Column sqliteColumn(const QString& name, const char* declaredType)
{
    Column column;
    column.name = name;
    column.sqlType = SQL_VARCHAR;
    column.size = kTextSize;
    if (declaredType == nullptr) {
        return column;
    }
    const QString type = QString::fromUtf8(declaredType).trimmed().toLower();
    const auto starts = [&type](const char* prefix) {
        return type.startsWith(QLatin1String(prefix));
    };
    struct Kind {
        const char* prefix;
        int sqlType;
        qint64 size;
    };
    // Longer names before the shorter ones they begin with.
    static constexpr std::array kinds{
        Kind{"interval", SQL_VARCHAR, kTextSize},
        Kind{"integer", SQL_INTEGER, 10},
        Kind{"int", SQL_INTEGER, 10},
        Kind{"mediumint", SQL_INTEGER, 10},
        Kind{"bigint", SQL_BIGINT, 20},
        Kind{"tinyint", SQL_TINYINT, 4},
        Kind{"smallint", SQL_SMALLINT, 6},
        Kind{"numeric", SQL_DOUBLE, 54},
        Kind{"float", SQL_DOUBLE, 54},
        Kind{"double", SQL_DOUBLE, 54},
        Kind{"real", SQL_DOUBLE, 54},
        Kind{"timestamp", SQL_TYPE_TIMESTAMP, 32},
        Kind{"datetime", SQL_TYPE_TIMESTAMP, 32},
        Kind{"time", SQL_TYPE_TIME, 8},
        Kind{"date", SQL_TYPE_DATE, 10},
        Kind{"longvarchar", SQL_LONGVARCHAR, kLongTextSize},
        Kind{"longtext", SQL_LONGVARCHAR, kLongTextSize},
        Kind{"mediumtext", SQL_LONGVARCHAR, kLongTextSize},
        Kind{"text", SQL_LONGVARCHAR, kLongTextSize},
        Kind{"memo", SQL_LONGVARCHAR, kLongTextSize},
        Kind{"longbinary", SQL_LONGVARBINARY, kLongTextSize},
        Kind{"longvarbinary", SQL_LONGVARBINARY, kLongTextSize},
        Kind{"longblob", SQL_LONGVARBINARY, kLongTextSize},
        Kind{"binary", SQL_BINARY, kTextSize},
        Kind{"varbinary", SQL_BINARY, kTextSize},
        Kind{"blob", SQL_BINARY, kTextSize},
        Kind{"bytea", SQL_BINARY, kTextSize},
        Kind{"bool", SQL_BIT, 1},
        Kind{"bit", SQL_BIT, 1},
    };
    for (const Kind& kind : kinds) {
        if (starts(kind.prefix)) {
            column.sqlType = kind.sqlType;
            column.size = kind.size;
            break;
        }
    }
    // "(size)" or "(size,decimals)".
    if (const qsizetype open = type.indexOf(QLatin1Char('(')); open >= 0) {
        const qsizetype close = type.indexOf(QLatin1Char(')'), open);
        const QStringList numbers =
            type.mid(open + 1, close < 0 ? -1 : close - open - 1).split(QLatin1Char(','));
        bool sized = false;
        const qint64 size = numbers.value(0).trimmed().toLongLong(&sized);
        if (sized) {
            column.size = size;
            column.decimals = numbers.value(1).trimmed().toInt();
        }
    }
    if (column.sqlType == SQL_VARCHAR && column.size > kTextSize) {
        column.sqlType = SQL_LONGVARCHAR;
    }
    column.unsignedNumber = type.contains(QLatin1String("unsigned"));
    // SQLite keeps every integer in 64 bits, whatever the declared type.
    column.wholeNumber = column.sqlType == SQL_INTEGER || column.sqlType == SQL_BIGINT ||
                         column.sqlType == SQL_TINYINT || column.sqlType == SQL_SMALLINT;
    return column;
}

SqliteConnection::~SqliteConnection()
{
    close();
}

bool SqliteConnection::open(const QString& path, bool create)
{
    close();
    lastError_.clear();
    // A connection serves one thread at a time, so the engine's own locking of every call is
    // spared.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        lastError_ = QStringLiteral("HY000: ") +
                     QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
    }
    db_ = db;
    dbmsName_ = QStringLiteral("SQLite");
    // A file that is not a database opens, as through the driver, and its first read fails.
    return settle([this] { setUpSqlite(); });
}

void SqliteConnection::close()
{
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    dbmsName_.clear();
}

Result SqliteConnection::execute(const QString& statement)
{
    if (db_ == nullptr) {
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    }
    const QByteArray text = statement.toUtf8();
    const char* next = text.constData();
    Result result;
    // Several statements in one text run in turn; the last one's result is given.
    while (!onlySeparators(next)) {
        const Statement prepared = prepare(db_, next);
        if (!prepared) {
            continue; // a comment alone
        }
        const qint64 changesBefore = sqlite3_total_changes64(db_);
        result = {};
        readRows(db_, prepared.get(), result, 0, {});
        if (result.columns.empty()) {
            result.rowsAffected =
                sqlite3_total_changes64(db_) == changesBefore ? 0 : sqlite3_changes64(db_);
        }
    }
    return result;
}

void SqliteConnection::executeInBlocks(const QString& statement, Result& rows,
                                       const std::function<void()>& read)
{
    if (db_ == nullptr) {
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    }
    const QByteArray text = statement.toUtf8();
    const char* next = text.constData();
    const Statement prepared = prepare(db_, next);
    if (!prepared || !onlySeparators(next)) {
        // Not one query: read whole, as any statement.
        EngineConnection::executeInBlocks(statement, rows, read);
        return;
    }
    rows = {};
    readRows(db_, prepared.get(), rows, kBlockRows, read);
}

QStringList SqliteConnection::tableNames()
{
    QStringList names;
    const Result tables =
        execute(QStringLiteral("select name from sqlite_master where type='table' order by name"));
    for (size_t row = 0; row < tables.rowCount(); ++row) {
        names << tables.value(row, 0).value_or(QString());
    }
    return names;
}

void SqliteConnection::begin()
{
    execute(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteConnection::commit()
{
    execute(QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback()
{
    execute(QStringLiteral("ROLLBACK"));
}

} // namespace tramidoc::sql
