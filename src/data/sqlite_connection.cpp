#include "data/sqlite_connection.h"

#include "common/error.h"
#include "common/system_messages.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tramidoc::sql {

namespace {

// Declared sizes the driver gives types that state none.
constexpr qint64 kTextSize = 255;
constexpr qint64 kLongTextSize = 65536;

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Whether the disk of the database `file` (or the size a process may write) leaves no room for
// another few pages: the engine tells a short write as an I/O error with no reason.
bool noRoomBeside(const char* file)
{
    constexpr qint64 kRoom = qint64{64} * 1024;
    const QString path = QFile::decodeName(file);
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disk) == 0 &&
        disk.f_bavail * disk.f_frsize < static_cast<unsigned long>(kRoom)) {
        return true;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return false;
    }
    const auto overLimit = [&](const char* suffix) {
        const QFileInfo part(path + QLatin1String(suffix));
        return part.exists() && part.size() + kRoom > static_cast<qint64>(limit.rlim_cur);
    };
    return std::ranges::any_of(std::array{"", "-wal", "-journal"}, overLimit);
}

[[noreturn]] void fail(sqlite3* db)
{
    // A write refused for the size a process may write is the same want of room.
    const char* file = sqlite3_db_filename(db, "main");
    const bool named = file != nullptr && *file != '\0';
    const bool full =
        sqlite3_errcode(db) == SQLITE_FULL ||
        (sqlite3_errcode(db) == SQLITE_IOERR &&
         (system_messages::isNoSpace(sqlite3_system_errno(db)) ||
          (sqlite3_extended_errcode(db) == SQLITE_IOERR_WRITE && named && noRoomBeside(file))));
    if (!full) {
        throw Error(QStringLiteral("HY000: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    }
    // The engine does not say which disk; the person needs to know.
    QString text = QStringLiteral("HY000: ") + QString::fromUtf8(sqlite3_errstr(SQLITE_FULL));
    if (named) {
        text += QStringLiteral(" (") + QFile::decodeName(file) + QLatin1Char(')');
    }
    throw Error(text);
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

// A whole-number column's value: a text there gives its leading number, and none without one.
std::optional<qint64> wholeValue(sqlite3_stmt* statement, int c)
{
    const int stored = sqlite3_column_type(statement, c);
    if (stored == SQLITE_NULL) {
        return std::nullopt;
    }
    if (stored != SQLITE_TEXT) {
        return sqlite3_column_int64(statement, c);
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
    char* end = nullptr;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text) {
        return std::nullopt;
    }
    return number;
}

// Any other column's value as text; a binary value as the driver writes it, a literal in
// hexadecimal, kept in `literal`.
std::optional<std::string_view> textValue(sqlite3_stmt* statement, int c, std::string& literal)
{
    const int stored = sqlite3_column_type(statement, c);
    if (stored == SQLITE_NULL) {
        return std::nullopt;
    }
    if (stored == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
        const QByteArray hex =
            QByteArray::fromRawData(bytes, sqlite3_column_bytes(statement, c)).toHex().toUpper();
        literal = "X'" + hex.toStdString() + "'";
        return literal;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
    return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, c)));
}

void appendRow(sqlite3_stmt* statement, Result& result)
{
    std::string literal;
    const int columnCount = static_cast<int>(result.columns.size());
    for (int c = 0; c < columnCount; ++c) {
        if (result.columns[static_cast<size_t>(c)].wholeNumber) {
            if (const auto whole = wholeValue(statement, c)) {
                result.appendInteger(*whole);
            } else {
                result.appendNull();
            }
        } else if (const auto text = textValue(statement, c, literal)) {
            result.appendValue(text->data(), text->size());
        } else {
            result.appendNull();
        }
    }
}

// The row the statement stands on, read from it as the reader asks.
class StatementRow final : public LiveRow {
public:
    StatementRow(sqlite3_stmt* statement, size_t columns)
        : statement_(statement), literals_(columns)
    {
    }

    [[nodiscard]] std::optional<qint64> integer(size_t column) const override
    {
        return wholeValue(statement_, static_cast<int>(column));
    }
    [[nodiscard]] std::optional<std::string_view> text(size_t column) const override
    {
        return textValue(statement_, static_cast<int>(column), literals_[column]);
    }

private:
    sqlite3_stmt* statement_;
    mutable std::vector<std::string> literals_;
};

// Steps through the rows: into `result` when there is no reader, else shown to `read` one at a
// time as the statement holds it (and once with none when there is no row).
void readRows(sqlite3* db, sqlite3_stmt* statement, Result& result,
              const std::function<void()>& read)
{
    describeColumns(statement, result);
    const StatementRow row(statement, result.columns.size());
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
        if (!read) {
            appendRow(statement, result);
            continue;
        }
        result.showLiveRow(&row);
        const auto back = qScopeGuard([&result] { result.showLiveRow(nullptr); });
        read();
    }
    if (read && first) {
        read();
    }
}

// Binds the statement's parameters to the values from `next` on, moving `next` past them.
void bindValues(sqlite3* db, sqlite3_stmt* statement, const BoundValues& values, size_t& next)
{
    const int count = sqlite3_bind_parameter_count(statement);
    for (int p = 1; p <= count; ++p) {
        if (next >= values.size()) {
            throw Error(QStringLiteral("La sentencia espera más valores de los que se le dieron"));
        }
        const BoundValue& value = values[next++];
        int rc = SQLITE_OK;
        if (const auto* whole = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(statement, p, *whole);
        } else {
            const QByteArray text = std::get<QString>(value).toUtf8();
            if (text.size() > std::numeric_limits<int>::max()) {
                throw Error(QStringLiteral("Un texto es demasiado largo para la base de datos"));
            }
            // Given with its length: the engine reads no terminator, and copies the bytes.
            rc = sqlite3_bind_text(statement, p, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            fail(db);
        }
    }
}

void allValuesTaken(const BoundValues& values, size_t taken)
{
    if (taken != values.size()) {
        throw Error(QStringLiteral("La sentencia espera menos valores de los que se le dieron"));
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

void SqliteConnection::open(const QString& path, bool create)
{
    close();
    // A connection serves one thread at a time, so the engine's own locking of every call is
    // spared.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason =
            QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("HY000: ") + reason);
    }
    db_ = db;
    dbmsName_ = QStringLiteral("SQLite");
    // A file that is not a database opens, as through the driver, and its first read fails.
    settle([this] { setUpSqlite(); });
    if (!readsWithoutRoom()) {
        return;
    }
    // The write-ahead log's index is a file beside the database that must grow before the first
    // read; on a full disk it cannot. Holding the file alone keeps the index in memory, so that
    // the catalogue can still be read (nobody can write it meanwhile anyway).
    close();
    sqlite3* alone = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &alone, flags, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(alone));
        sqlite3_close_v2(alone);
        throw Error(QStringLiteral("HY000: ") + reason);
    }
    db_ = alone;
    settle([this] {
        execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        setUpSqlite();
        execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    });
}

bool SqliteConnection::readsWithoutRoom()
{
    const int rc =
        sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        return false;
    }
    const int extended = sqlite3_extended_errcode(db_);
    return extended == SQLITE_IOERR_SHMSIZE || extended == SQLITE_IOERR_SHMMAP ||
           extended == SQLITE_FULL || system_messages::isNoSpace(sqlite3_system_errno(db_));
}

void SqliteConnection::close()
{
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    dbmsName_.clear();
}

Result SqliteConnection::execute(const QString& statement, const BoundValues& values)
{
    if (db_ == nullptr) {
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    }
    const QByteArray text = statement.toUtf8();
    const char* next = text.constData();
    Result result;
    size_t bound = 0;
    // Several statements in one text run in turn, each taking the values of its placeholders;
    // the last one's result is given.
    while (!onlySeparators(next)) {
        const Statement prepared = prepare(db_, next);
        if (!prepared) {
            continue; // a comment alone
        }
        bindValues(db_, prepared.get(), values, bound);
        const qint64 changesBefore = sqlite3_total_changes64(db_);
        result = {};
        readRows(db_, prepared.get(), result, {});
        if (result.columns.empty()) {
            result.rowsAffected =
                sqlite3_total_changes64(db_) == changesBefore ? 0 : sqlite3_changes64(db_);
        }
    }
    allValuesTaken(values, bound);
    return result;
}

void SqliteConnection::executeInBlocks(const QString& statement, const BoundValues& values,
                                       Result& rows, const std::function<void()>& read)
{
    if (db_ == nullptr) {
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    }
    const QByteArray text = statement.toUtf8();
    const char* next = text.constData();
    const Statement prepared = prepare(db_, next);
    if (!prepared || !onlySeparators(next)) {
        // Not one query: read whole, as any statement.
        EngineConnection::executeInBlocks(statement, values, rows, read);
        return;
    }
    size_t bound = 0;
    bindValues(db_, prepared.get(), values, bound);
    allValuesTaken(values, bound);
    rows = {};
    readRows(db_, prepared.get(), rows, read);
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
