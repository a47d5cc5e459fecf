#pragma once

#include "data/engine_connection.h"

struct sqlite3;

namespace tramidoc::sql {

// A connection to an SQLite file through the engine's own library rather than its ODBC driver,
// which converts every value to text and copies it twice. Results are described as that
// driver describes them, from each column's declared type, so callers see no difference.
class SqliteConnection final : public EngineConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection() override;
    Q_DISABLE_COPY_MOVE(SqliteConnection)

    // Opens the file; a missing one is created only when `create` is set. A file the engine
    // cannot open raises Error with the engine's message.
    void open(const QString& path, bool create);
    void close() override;
    [[nodiscard]] bool isOpen() const override { return db_ != nullptr; }

    using EngineConnection::execute;
    Result execute(const QString& statement, const BoundValues& values) override;
    void executeInBlocks(const QString& statement, const BoundValues& values, Result& rows,
                         const std::function<void()>& read) override;
    QStringList tableNames() override;

    void begin() override;
    void commit() override;
    void rollback() override;

private:
    // Whether the first read fails only for want of room on the disk.
    bool readsWithoutRoom();

    sqlite3* db_ = nullptr;
};

// The column an SQLite declared type ("varchar(50)", "integer", none for an expression) stands
// for, with the type code and size the ODBC driver gives it.
Column sqliteColumn(const QString& name, const char* declaredType);

} // namespace tramidoc::sql
