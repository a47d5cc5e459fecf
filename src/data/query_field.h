#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace tramidoc {

// The kind of value a column holds, from the driver's description of it.
enum class FieldType { String, Integer, Float, Date, DateTime, Time, Boolean, Binary, Other };

// One column of a result: its name and type as the driver describes them.
struct FieldDef {
    QString Name;
    FieldType DataType = FieldType::String;
    int SqlType = 0; // the driver's own type code
    qint64 Size = 0; // characters, or digits for numbers
    int Decimals = 0;
    bool Required = false;
};

FieldType fieldTypeOfSql(int sqlType);

// The value of one column in the current row; a copy, valid after the query moves on. A whole
// number the driver gave as an integer stays one.
class QueryField {
public:
    QueryField(FieldDef def, std::optional<QString> value);
    QueryField(FieldDef def, std::optional<qint64> whole);

    [[nodiscard]] const QString& FieldName() const { return def_.Name; }
    [[nodiscard]] const FieldDef& Def() const { return def_; }
    [[nodiscard]] bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    // Text in the process formats: dates as the short date; empty for NULL.
    [[nodiscard]] QString AsString() const;
    // 0 for NULL or an empty text; raises Error for a text that is not a number.
    [[nodiscard]] qint64 AsInteger() const;
    [[nodiscard]] double AsFloat() const;
    [[nodiscard]] bool AsBoolean() const;
    // Invalid for NULL or a text that is not a date and time.
    [[nodiscard]] QDateTime AsDateTime() const;
    // The driver's own text, unformatted (a whole number in decimal).
    [[nodiscard]] QString raw() const;

private:
    [[nodiscard]] const QString* text() const { return std::get_if<QString>(&value_); }
    [[nodiscard]] const qint64* whole() const { return std::get_if<qint64>(&value_); }

    FieldDef def_;
    std::variant<std::monostate, QString, qint64> value_;
};

} // namespace tramidoc
