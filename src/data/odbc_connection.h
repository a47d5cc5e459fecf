#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tramidoc::odbc {

// One column of a result as the driver describes it.
struct Column {
    QString name;
    int sqlType = 0; // SQL_VARCHAR, SQL_INTEGER, ... as the driver reports it
    qint64 size = 0;
    int decimals = 0;
    bool nullable = true;
    bool unsignedNumber = false; // SQL_DESC_UNSIGNED, asked of 64-bit columns only
    bool wholeNumber = false;    // read as a 64-bit integer rather than as text
};

// A complete result, read into memory: every value one after another, so that a large result
// costs no allocation per value; the values of whole-number columns as 64-bit integers, the
// others as the UTF-8 text the driver writes.
class Result {
public:
    std::vector<Column> columns;
    qint64 rowsAffected = -1;

    [[nodiscard]] size_t rowCount() const
    {
        return columns.empty() ? 0 : ends_.size() / columns.size();
    }
    // nullopt is NULL; a whole number as its decimal text.
    [[nodiscard]] std::optional<QString> value(size_t row, size_t column) const;
    // The value of a whole-number column; nullopt is NULL.
    [[nodiscard]] std::optional<qint64> integer(size_t row, size_t column) const;

    void appendValue(const char* text, size_t size);
    void appendInteger(qint64 value);
    void appendNull();

private:
    std::string text_;
    std::vector<size_t> ends_; // where each value's text ends, row after row
    std::vector<bool> nulls_;
};

// Builds one "KEY=value;" pair of a connection string, bracing values that hold the
// characters the string's syntax gives a meaning to, so that no value adds attributes.
QString connectionAttribute(const QString& key, const QString& value);

// One connection handle of the ODBC driver manager; statements run on short-lived statement
// handles and their results are read whole before the call returns.
class Connection {
public:
    Connection();
    ~Connection();
    Q_DISABLE_COPY_MOVE(Connection)

    // Opens with a complete connection string and no prompt; on failure gives false and keeps
    // the driver's diagnostics in lastError().
    bool open(const QString& connectionString);
    void close();
    [[nodiscard]] bool isOpen() const { return open_; }
    [[nodiscard]] const QString& lastError() const { return lastError_; }

    // The engine's own name (SQL_DBMS_NAME), read once at open.
    [[nodiscard]] const QString& dbmsName() const { return dbmsName_; }

    // Rows a driver that can fetch in blocks gives per fetch, at most.
    static constexpr int kBlockRows = 256;

    // Runs one statement and reads its whole result; raises Error with the driver's text.
    Result execute(const QString& statement);
    QStringList tableNames();

    // Seconds a statement may run before the driver cancels it; 0 for no limit. A driver that
    // has no such limit runs its statements without one.
    void setQueryTimeout(int seconds) { queryTimeout_ = seconds; }
    [[nodiscard]] int queryTimeout() const { return queryTimeout_; }
    // Seconds a statement on SQLite waits for another connection's write lock, set at open.
    void setLockWait(int seconds) { lockWait_ = seconds; }

    void setAutoCommit(bool on);
    // Starts a transaction; on SQLite it takes the write lock at once, so that two writers wait
    // their turn instead of each holding a read snapshot the other's commit makes stale.
    void begin();
    void commit();
    void rollback();

private:
    void* dbc_ = nullptr;
    bool open_ = false;
    QString lastError_;
    QString dbmsName_;
    unsigned getDataExtensions_ = 0; // SQL_GETDATA_EXTENSIONS, read at open
    int queryTimeout_ = 0;
    int lockWait_ = 0;
    bool sqlite_ = false;
};

} // namespace tramidoc::odbc
