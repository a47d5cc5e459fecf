#pragma once

#include "data/engine_connection.h"

namespace tramidoc::odbc {

// Builds one "KEY=value;" pair of a connection string, bracing values that hold the
// characters the string's syntax gives a meaning to, so that no value adds attributes.
QString connectionAttribute(const QString& key, const QString& value);

// One connection handle of the ODBC driver manager; statements run on short-lived statement
// handles.
class Connection final : public sql::EngineConnection {
public:
    Connection();
    ~Connection() override;
    Q_DISABLE_COPY_MOVE(Connection)

    // Opens with a complete connection string and no prompt; a refused connection raises Error
    // with the driver's diagnostics.
    void open(const QString& connectionString);
    void close() override;
    [[nodiscard]] bool isOpen() const override { return open_; }

    // Rows a driver that can fetch in blocks gives per fetch, at most.
    static constexpr int kBlockRows = 256;

    using sql::EngineConnection::execute;
    sql::Result execute(const QString& statement, const sql::BoundValues& values) override;
    void executeInBlocks(const QString& statement, const sql::BoundValues& values,
                         sql::Result& rows, const std::function<void()>& read) override;
    [[nodiscard]] bool bindsParameters() const override { return bindsParameters_; }
    QStringList tableNames() override;

    void begin() override;
    void commit() override;
    void rollback() override;

private:
    // Runs the statement into `result`, handing full blocks of rows to `read` when there is one.
    void run(const QString& statement, const sql::BoundValues& values, sql::Result& result,
             const std::function<void()>& read);
    void setAutoCommit(bool on);

    void* dbc_ = nullptr;
    bool open_ = false;
    unsigned getDataExtensions_ = 0; // SQL_GETDATA_EXTENSIONS, read at open
    bool bindsParameters_ = false;   // SQLBindParameter, asked for at open
    bool sqlite_ = false;
};

} // namespace tramidoc::odbc
