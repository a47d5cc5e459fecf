#pragma once

#include "data/bindings.h"
#include "data/query_result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tramidoc::sql {

// One open connection to a database engine, whatever reaches it, serving one thread at a time:
// a statement's result is read whole before the call returns, or handed over a block at a time.
class EngineConnection {
public:
    EngineConnection() = default;
    virtual ~EngineConnection() = default;
    Q_DISABLE_COPY_MOVE(EngineConnection)

    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // The engine's own name, read once at open.
    [[nodiscard]] const QString& dbmsName() const { return dbmsName_; }

    // Runs one statement and reads its whole result; raises Error with the engine's text.
    Result execute(const QString& statement) { return execute(statement, {}); }
    // The same, each "?" placeholder of the statement taking the value of its place in
    // `values` as a bound parameter.
    virtual Result execute(const QString& statement, const BoundValues& values) = 0;
    // Runs one statement and gives its rows a block at a time in `rows`, calling `read` after
    // each block, so that a long result is never held whole: SQLite shows each row as it holds
    // it, ODBC gives blocks of rows, any other engine one block of every row. `read` must not
    // change what the statement reads.
    virtual void executeInBlocks(const QString& statement, const BoundValues& values, Result& rows,
                                 const std::function<void()>& read);
    // Whether statements can take bound parameters here; a driver without them gets literals.
    [[nodiscard]] virtual bool bindsParameters() const { return true; }
    virtual QStringList tableNames() = 0;

    // Seconds a statement may run before it is cancelled; 0 for no limit. An engine that has
    // no such limit runs its statements without one.
    void setQueryTimeout(int seconds) { queryTimeout_ = seconds; }
    [[nodiscard]] int queryTimeout() const { return queryTimeout_; }
    // Seconds a statement on SQLite waits for another connection's write lock, set at open.
    void setLockWait(int seconds) { lockWait_ = seconds; }

    // Starts a transaction; on SQLite it takes the write lock at once, so that two writers wait
    // their turn instead of each holding a read snapshot the other's commit makes stale. The
    // end of one returns the connection to committing each statement.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

protected:
    // Runs the settings a new connection takes; when one is refused the connection is closed
    // and the engine's Error raised.
    void settle(const std::function<void()>& settings);
    // SQLite's settings for each connection: the other writers' lock waited for, write-ahead
    // logging where the file allows it.
    void setUpSqlite();

    QString dbmsName_;

private:
    int queryTimeout_ = 0;
    int lockWait_ = 0;
};

} // namespace tramidoc::sql
