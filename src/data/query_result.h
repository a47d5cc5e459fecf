#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tramidoc::sql {

// One column of a result as the engine describes it.
struct Column {
    QString name;
    int sqlType = 0; // SQL_VARCHAR, SQL_INTEGER, ... as the driver reports it
    qint64 size = 0;
    int decimals = 0;
    bool nullable = true;
    bool unsignedNumber = false; // SQL_DESC_UNSIGNED, asked of 64-bit columns only
    bool wholeNumber = false;    // read as a 64-bit integer rather than as text
};

// One row an engine holds while it is read, its values read straight from the engine.
class LiveRow {
public:
    LiveRow() = default;
    virtual ~LiveRow() = default;
    Q_DISABLE_COPY_MOVE(LiveRow)

    // The value of a whole-number column; nullopt is NULL.
    [[nodiscard]] virtual std::optional<qint64> integer(size_t column) const = 0;
    // The UTF-8 text of any other column, valid until the row moves on; nullopt is NULL.
    [[nodiscard]] virtual std::optional<std::string_view> text(size_t column) const = 0;
};

// A complete result, read into memory: every value one after another, so that a large result
// costs no allocation per value; the values of whole-number columns as 64-bit integers, the
// others as the UTF-8 text the engine writes.
class Result {
public:
    std::vector<Column> columns;
    qint64 rowsAffected = -1;

    [[nodiscard]] size_t rowCount() const
    {
        if (live_ != nullptr) {
            return 1;
        }
        return columns.empty() ? 0 : ends_.size() / columns.size();
    }
    // nullopt is NULL; a whole number as its decimal text.
    [[nodiscard]] std::optional<QString> value(size_t row, size_t column) const;
    // The value of a whole-number column; nullopt is NULL.
    [[nodiscard]] std::optional<qint64> integer(size_t row, size_t column) const;
    // The UTF-8 text of a value that is not a whole number, valid while the result is; nullopt
    // is NULL.
    [[nodiscard]] std::optional<std::string_view> text(size_t row, size_t column) const;

    // Drops the rows and keeps the columns and the memory, for the next block of rows.
    void clearRows();
    // Gives the one row an engine holds as the result's only row, read from it as it is asked
    // for, with nothing copied; null goes back to the rows held here.
    void showLiveRow(const LiveRow* row) { live_ = row; }

    void appendValue(const char* text, size_t size);
    void appendInteger(qint64 value);
    void appendNull();

private:
    std::string text_;
    std::vector<size_t> ends_; // where each value's text ends, row after row
    std::vector<bool> nulls_;
    const LiveRow* live_ = nullptr;
};

} // namespace tramidoc::sql
