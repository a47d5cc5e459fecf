#include "data/odbc_connection.h"

#include "common/error.h"

#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace tramidoc::odbc {

using sql::Column;
using sql::Result;

namespace {

constexpr SQLULEN kLoginTimeoutSeconds = 15;
constexpr SQLLEN kChunk = 8192;
// Bytes bound for a number or a date written as text, at least, and for any value at most:
// a column that may hold more is long, read a row at a time.
constexpr SQLLEN kNumberBytes = 64;
constexpr SQLLEN kLongValueBytes = 16 * 1024 + 1;
// Bytes of bound buffers for one block of rows.
constexpr size_t kBlockBytes = size_t{4} << 20;

// One environment for the process: the driver manager keeps its driver list per environment.
SQLHENV environment()
{
    static const SQLHENV env = [] {
        SQLHENV handle = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
            throw Error(
                QStringLiteral("No se pudo iniciar el administrador de controladores ODBC"));
        }
        SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0);
        return handle;
    }();
    return env;
}

QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList parts;
    for (SQLSMALLINT record = 1;; ++record) {
        std::array<SQLCHAR, 6> state{};
        std::array<SQLCHAR, 1024> message{};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            SQLGetDiagRec(type, handle, record, state.data(), &native, message.data(),
                          static_cast<SQLSMALLINT>(message.size()), &length);
        if (!SQL_SUCCEEDED(rc)) {
            break;
        }
        parts << QString::fromUtf8(reinterpret_cast<const char*>(state.data())) +
                     QStringLiteral(": ") +
                     QString::fromUtf8(reinterpret_cast<const char*>(message.data()));
    }
    return parts.join(QLatin1Char('\n'));
}

// `text` with the value of the connection string's PWD attribute, as written there and as
// read, taken out.
QString withoutPassword(QString text, const QString& connectionString)
{
    static const QRegularExpression kPassword(
        QStringLiteral("(?:^|;)PWD=(\\{((?:[^}]|\\}\\})*)\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = kPassword.globalMatch(connectionString); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString read = match.captured(2).isNull() ? match.captured(1) : match.captured(2);
        read.replace(QLatin1String("}}"), QLatin1String("}"));
        for (const QString& value : {match.captured(1), read}) {
            if (!value.isEmpty()) {
                text.replace(value, QStringLiteral("***"));
            }
        }
    }
    return text;
}

SQLHDBC asDbc(void* handle)
{
    return static_cast<SQLHDBC>(handle);
}

// Frees the statement handle however the reading ends.
struct StatementDeleter {
    void operator()(void* handle) const { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
};
using StatementHandle = std::unique_ptr<void, StatementDeleter>;

StatementHandle newStatement(SQLHDBC dbc, int queryTimeout)
{
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
        throw Error(diagnostics(SQL_HANDLE_DBC, dbc));
    }
    // The system writes no ODBC escape clauses; a driver that looked for them inside a
    // quoted value could rewrite it.
    SQLSetStmtAttr(stmt, SQL_ATTR_NOSCAN,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_NOSCAN_ON)), 0);
    if (queryTimeout > 0) {
        // A statement stuck behind a lock or a dead server must end; a driver that refuses the
        // attribute (or changes the value, 01S02) keeps its own behaviour.
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)), 0);
    }
    return StatementHandle(stmt);
}

// The whole of one value, read in pieces: after a bound fetch the driver gives it again from
// its first byte. nullopt is NULL.
std::optional<QByteArray> readWhole(SQLHSTMT stmt, SQLUSMALLINT column)
{
    QByteArray value;
    // Left uninitialised: it is filled by the driver.
    std::array<char, kChunk> buffer;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(stmt, column, SQL_C_CHAR, buffer.data(), kChunk, &indicator);
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
        }
        if (indicator == SQL_NULL_DATA) {
            return std::nullopt;
        }
        if (indicator == SQL_NO_TOTAL || indicator >= kChunk) {
            // Truncated: the buffer holds kChunk - 1 bytes and a terminator.
            value.append(buffer.data(), kChunk - 1);
            continue;
        }
        value.append(buffer.data(), indicator);
        break;
    }
    return value;
}

void appendWhole(SQLHSTMT stmt, SQLUSMALLINT column, Result& result)
{
    if (const auto value = readWhole(stmt, column)) {
        result.appendValue(value->constData(), static_cast<size_t>(value->size()));
    } else {
        result.appendNull();
    }
}

// Rows held before a reader of blocks is given them.
constexpr size_t kStreamedRows = 1024;

// Hands a full block to the reader of blocks and starts the next; nothing for a whole result.
void blockRead(Result& result, const std::function<void()>& read)
{
    if (read && result.rowCount() >= kStreamedRows) {
        read();
        result.clearRows();
    }
}

// Every value asked for on its own: for drivers that cannot mix bound columns with SQLGetData.
void readByValue(SQLHSTMT stmt, SQLUSMALLINT columnCount, Result& result,
                 const std::function<void()>& read)
{
    for (;;) {
        const SQLRETURN fetched = SQLFetch(stmt);
        if (fetched == SQL_NO_DATA) {
            return;
        }
        if (!SQL_SUCCEEDED(fetched)) {
            throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
        }
        for (SQLUSMALLINT i = 1; i <= columnCount; ++i) {
            appendWhole(stmt, i, result);
        }
        blockRead(result, read);
    }
}

// Bytes that hold any value of the column as UTF-8 text (declared sizes count characters, up
// to four bytes each); nothing for long columns, whose size no buffer can be sure of.
std::optional<SQLLEN> wholeValueBytes(const Column& column)
{
    switch (column.sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        if (column.size > 0 && column.size * 4 + 1 <= kLongValueBytes) {
            return static_cast<SQLLEN>(column.size * 4 + 1);
        }
        return std::nullopt;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return std::nullopt;
    default:
        // Numbers, dates and times as text: digits, sign, point and terminator.
        return static_cast<SQLLEN>(
            std::clamp<qint64>(column.size + 3, kNumberBytes, kLongValueBytes));
    }
}

// Rows per fetch: a block only where every value fits its buffer and the driver can fetch
// blocks; else one row, whose long values SQLGetData reads after the bound ones.
SQLULEN rowsPerFetch(SQLHSTMT stmt, unsigned extensions, bool everyValueFits, size_t rowBytes)
{
    if (!everyValueFits || (extensions & SQL_GD_BLOCK) == 0) {
        return 1;
    }
    const SQLULEN wanted =
        std::clamp<SQLULEN>(kBlockBytes / std::max<size_t>(rowBytes, 1), 1, Connection::kBlockRows);
    if (wanted == 1 || !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                                     reinterpret_cast<SQLPOINTER>(wanted), 0))) {
        return 1;
    }
    // A driver may take a smaller block than asked (01S02).
    SQLULEN taken = 1;
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr))) {
        return 1;
    }
    return std::clamp<SQLULEN>(taken, 1, wanted);
}

// Whole numbers are bound as 64-bit integers, never written as text and parsed back; an
// unsigned 64-bit column alone may hold more.
bool readsAsInteger(const Column& column)
{
    switch (column.sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: return true;
    case SQL_BIGINT: return !column.unsignedNumber;
    default: return false;
    }
}

// Reads the rows through buffers bound to every column, a block of rows per fetch where the
// driver allows it; false when the driver refuses the buffers before any row is read.
bool readBound(SQLHSTMT stmt, std::vector<Column>& columns, unsigned extensions, Result& result,
               const std::function<void()>& read)
{
    if ((extensions & SQL_GD_BOUND) == 0) {
        return false;
    }
    std::vector<SQLLEN> widths;
    widths.reserve(columns.size());
    size_t rowBytes = 0;
    bool everyValueFits = true;
    for (const Column& column : columns) {
        const std::optional<SQLLEN> whole = readsAsInteger(column)
                                                ? std::optional<SQLLEN>(sizeof(SQLBIGINT))
                                                : wholeValueBytes(column);
        everyValueFits = everyValueFits && whole.has_value();
        widths.push_back(whole.value_or(kLongValueBytes));
        rowBytes += static_cast<size_t>(widths.back());
    }
    const SQLULEN rows = rowsPerFetch(stmt, extensions, everyValueFits, rowBytes);
    std::vector<std::vector<char>> buffers(columns.size());
    std::vector<std::vector<SQLLEN>> indicators(columns.size());
    std::vector<SQLUSMALLINT> status(rows, SQL_ROW_SUCCESS);
    SQLULEN fetched = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        buffers[c].resize(static_cast<size_t>(widths[c]) * rows);
        indicators[c].resize(rows);
        const bool integer = readsAsInteger(columns[c]);
        if (!SQL_SUCCEEDED(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1),
                                      integer ? SQL_C_SBIGINT : SQL_C_CHAR, buffers[c].data(),
                                      widths[c], indicators[c].data()))) {
            SQLFreeStmt(stmt, SQL_UNBIND);
            SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), 0);
            for (Column& column : columns) {
                column.wholeNumber = false;
            }
            return false;
        }
        columns[c].wholeNumber = integer;
    }
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
    for (;;) {
        fetched = 0;
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) {
            break;
        }
        if (!SQL_SUCCEEDED(rc)) {
            throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
        }
        const SQLULEN got = rows == 1 ? 1 : std::min(fetched, rows);
        for (SQLULEN r = 0; r < got; ++r) {
            if (status[r] == SQL_ROW_ERROR) {
                throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
            }
            bool positioned = rows == 1;
            for (size_t c = 0; c < columns.size(); ++c) {
                const SQLLEN indicator = indicators[c][r];
                const char* value = buffers[c].data() + static_cast<size_t>(widths[c]) * r;
                if (indicator == SQL_NULL_DATA) {
                    result.appendNull();
                } else if (columns[c].wholeNumber) {
                    SQLBIGINT whole = 0;
                    std::memcpy(&whole, value, sizeof whole);
                    result.appendInteger(whole);
                } else if (indicator == SQL_NO_TOTAL || indicator >= widths[c]) {
                    // Longer than its buffer, which only a driver that keeps longer texts than
                    // it declares gives in a block: read whole, positioned on the row first.
                    if (!positioned &&
                        !SQL_SUCCEEDED(SQLSetPos(stmt, static_cast<SQLSETPOSIROW>(r + 1),
                                                 SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
                        throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
                    }
                    positioned = true;
                    appendWhole(stmt, static_cast<SQLUSMALLINT>(c + 1), result);
                } else {
                    result.appendValue(value, static_cast<size_t>(indicator));
                }
            }
        }
        blockRead(result, read);
    }
    return true;
}

// Texts longer than this many characters are bound as long values.
constexpr qsizetype kLongParameterChars = 4000;

// The values bound to a statement's parameters, held until the statement has run: texts as
// UTF-16 for the Unicode drivers, as UTF-8 for SQLite's, whole numbers as 64-bit integers.
class BoundParameters {
public:
    BoundParameters(SQLHSTMT stmt, const sql::BoundValues& values, bool utf8)
        : texts_(values.size()), bytes_(values.size()), wholes_(values.size()),
          lengths_(values.size())
    {
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide text");
        for (size_t i = 0; i < values.size(); ++i) {
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc = SQL_SUCCESS;
            if (const auto* whole = std::get_if<qint64>(&values[i])) {
                wholes_[i] = *whole;
                lengths_[i] = 0;
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19,
                                      0, &wholes_[i], 0, &lengths_[i]);
            } else if (utf8) {
                bytes_[i] = std::get<QString>(values[i]).toUtf8();
                const QByteArray& text = bytes_[i];
                lengths_[i] = static_cast<SQLLEN>(text.size());
                rc = SQLBindParameter(
                    stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR,
                    text.size() > kLongParameterChars ? SQL_LONGVARCHAR : SQL_VARCHAR,
                    std::max<SQLULEN>(1, static_cast<SQLULEN>(text.size())), 0,
                    const_cast<char*>(text.constData()), lengths_[i], &lengths_[i]);
            } else {
                texts_[i] = std::get<QString>(values[i]);
                const QString& text = texts_[i];
                // Lengths in bytes, so that nothing depends on a terminator.
                lengths_[i] = static_cast<SQLLEN>(text.size() * 2);
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                      text.size() > kLongParameterChars ? SQL_WLONGVARCHAR
                                                                        : SQL_WVARCHAR,
                                      std::max<SQLULEN>(1, static_cast<SQLULEN>(text.size())), 0,
                                      const_cast<ushort*>(text.utf16()), lengths_[i], &lengths_[i]);
            }
            if (!SQL_SUCCEEDED(rc)) {
                throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
            }
        }
    }

private:
    std::vector<QString> texts_;
    std::vector<QByteArray> bytes_;
    std::vector<SQLBIGINT> wholes_;
    std::vector<SQLLEN> lengths_;
};

} // namespace

QString connectionAttribute(const QString& key, const QString& value)
{
    static const QString special = QStringLiteral(";{}=[]()!,?*@");
    bool needsBraces = value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
    for (const QChar c : value) {
        if (special.contains(c)) {
            needsBraces = true;
            break;
        }
    }
    if (!needsBraces) {
        return key + QLatin1Char('=') + value + QLatin1Char(';');
    }
    QString braced = value;
    braced.replace(QLatin1Char('}'), QLatin1String("}}"));
    return key + QStringLiteral("={") + braced + QStringLiteral("};");
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
    if (dbc_ != nullptr) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
}

void Connection::open(const QString& connectionString)
{
    close();
    if (dbc_ == nullptr) {
        SQLHDBC dbc = SQL_NULL_HDBC;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &dbc))) {
            throw Error(diagnostics(SQL_HANDLE_ENV, environment()));
        }
        dbc_ = dbc;
    }
    SQLSetConnectAttr(asDbc(dbc_), SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(kLoginTimeoutSeconds), 0);
    QByteArray text = connectionString.toUtf8();
    std::array<SQLCHAR, 2048> completed{};
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnect(
        asDbc(dbc_), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
        static_cast<SQLSMALLINT>(text.size()), completed.data(),
        static_cast<SQLSMALLINT>(completed.size()), &completedLength, SQL_DRIVER_NOPROMPT);
    // The connection string holds the password: wipe our copy.
    text.fill('\0');
    completed.fill(0);
    if (!SQL_SUCCEEDED(rc)) {
        // Some drivers repeat the connection string, password included, in their messages.
        throw Error(withoutPassword(diagnostics(SQL_HANDLE_DBC, dbc_), connectionString));
    }
    open_ = true;

    std::array<SQLCHAR, 256> name{};
    SQLSMALLINT nameLength = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(asDbc(dbc_), SQL_DBMS_NAME, name.data(),
                                 static_cast<SQLSMALLINT>(name.size()), &nameLength))) {
        dbmsName_ = QString::fromUtf8(reinterpret_cast<const char*>(name.data()));
    }
    SQLUSMALLINT binds = SQL_FALSE;
    bindsParameters_ =
        SQL_SUCCEEDED(SQLGetFunctions(asDbc(dbc_), SQL_API_SQLBINDPARAMETER, &binds)) &&
        binds == SQL_TRUE;
    SQLUINTEGER extensions = 0;
    getDataExtensions_ = SQL_SUCCEEDED(SQLGetInfo(asDbc(dbc_), SQL_GETDATA_EXTENSIONS, &extensions,
                                                  sizeof(extensions), nullptr))
                             ? extensions
                             : 0;
    // Committed data only: an image the database store is rewriting (deleted and inserted in
    // one transaction) must never be read half written. A driver without the level keeps its
    // own, which is stricter on the engines concerned (SQLite).
    SQLSetConnectAttr(asDbc(dbc_), SQL_ATTR_TXN_ISOLATION,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_TXN_READ_COMMITTED)),
                      0);

    // Values from outside travel as bound parameters; the fixed statements' literals are
    // quoted by doubling apostrophes and nothing else, which is complete only while the engine
    // gives backslashes no meaning inside a literal, so it is made sure here.
    settle([this] {
        const QString engine = dbmsName_.toUpper();
        if (engine.contains(QLatin1String("POSTGRES"))) {
            execute(QStringLiteral("SET standard_conforming_strings = on"));
        } else if (engine.contains(QLatin1String("MYSQL")) ||
                   engine.contains(QLatin1String("MARIADB"))) {
            execute(QStringLiteral("SET SESSION sql_mode = CONCAT_WS(',', "
                                   "NULLIF(@@SESSION.sql_mode, ''), 'NO_BACKSLASH_ESCAPES')"));
        } else if (engine.contains(QLatin1String("SQLITE"))) {
            sqlite_ = true;
            setUpSqlite();
        }
    });
}

void Connection::close()
{
    if (open_) {
        SQLDisconnect(asDbc(dbc_));
        open_ = false;
    }
    dbmsName_.clear();
    getDataExtensions_ = 0;
    bindsParameters_ = false;
    sqlite_ = false;
}

Result Connection::execute(const QString& statement, const sql::BoundValues& values)
{
    Result result;
    run(statement, values, result, {});
    return result;
}

void Connection::executeInBlocks(const QString& statement, const sql::BoundValues& values,
                                 Result& rows, const std::function<void()>& read)
{
    rows = {};
    run(statement, values, rows, read);
    read();
}

void Connection::run(const QString& statement, const sql::BoundValues& values, Result& result,
                     const std::function<void()>& read)
{
    if (!open_) {
        throw Error(QStringLiteral("La conexion a la base de datos no esta abierta"));
    }
    const StatementHandle handle = newStatement(asDbc(dbc_), queryTimeout());
    SQLHSTMT stmt = handle.get();
    if (!values.empty() && !bindsParameters_) {
        throw Error(QStringLiteral("El controlador de la base de datos no admite parámetros"));
    }
    // Held while the statement runs and its rows are read.
    const BoundParameters parameters(stmt, values, sqlite_);
    QByteArray text = statement.toUtf8();
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()),
                                       static_cast<SQLINTEGER>(text.size()));
    if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(rc)) {
        throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
    }
    if (rc != SQL_NO_DATA) {
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(stmt, &count))) {
            result.rowsAffected = count;
        }
    } else {
        result.rowsAffected = 0;
    }
    SQLSMALLINT columnCount = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columnCount)) || columnCount <= 0) {
        return;
    }
    result.columns.reserve(static_cast<size_t>(columnCount));
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columnCount); ++i) {
        std::array<SQLCHAR, 512> name{};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT decimals = 0;
        SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
        if (!SQL_SUCCEEDED(SQLDescribeCol(stmt, i, name.data(),
                                          static_cast<SQLSMALLINT>(name.size()), &nameLength, &type,
                                          &size, &decimals, &nullable))) {
            throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
        }
        Column column;
        column.name = QString::fromUtf8(reinterpret_cast<const char*>(name.data()));
        column.sqlType = type;
        column.size = static_cast<qint64>(size);
        column.decimals = decimals;
        column.nullable = nullable != SQL_NO_NULLS;
        if (type == SQL_BIGINT) {
            SQLLEN isUnsigned = SQL_FALSE;
            column.unsignedNumber =
                !SQL_SUCCEEDED(SQLColAttribute(stmt, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr,
                                               &isUnsigned)) ||
                isUnsigned == SQL_TRUE;
        }
        result.columns.push_back(std::move(column));
    }
    if (!readBound(stmt, result.columns, getDataExtensions_, result, read)) {
        readByValue(stmt, static_cast<SQLUSMALLINT>(columnCount), result, read);
    }
}

QStringList Connection::tableNames()
{
    if (!open_) {
        return {};
    }
    const StatementHandle handle = newStatement(asDbc(dbc_), queryTimeout());
    SQLHSTMT stmt = handle.get();
    std::array<SQLCHAR, 6> kind{'T', 'A', 'B', 'L', 'E', 0};
    if (!SQL_SUCCEEDED(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, kind.data(), SQL_NTS))) {
        throw Error(diagnostics(SQL_HANDLE_STMT, stmt));
    }
    QStringList names;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        if (const auto name = readWhole(stmt, 3)) {
            names << QString::fromUtf8(*name);
        }
    }
    return names;
}

void Connection::setAutoCommit(bool on)
{
    if (!open_) {
        return;
    }
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(asDbc(dbc_), SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(value), 0))) {
        throw Error(diagnostics(SQL_HANDLE_DBC, dbc_));
    }
}

void Connection::begin()
{
    if (sqlite_) {
        // The driver's own transactions start deferred; with its autocommit left on, the
        // statement is the engine's.
        execute(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    setAutoCommit(false);
}

void Connection::commit()
{
    if (sqlite_) {
        execute(QStringLiteral("COMMIT"));
        return;
    }
    if (open_ && !SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT))) {
        throw Error(diagnostics(SQL_HANDLE_DBC, dbc_));
    }
    setAutoCommit(true);
}

void Connection::rollback()
{
    if (sqlite_) {
        execute(QStringLiteral("ROLLBACK"));
        return;
    }
    if (open_ && !SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK))) {
        throw Error(diagnostics(SQL_HANDLE_DBC, dbc_));
    }
    setAutoCommit(true);
}

} // namespace tramidoc::odbc
