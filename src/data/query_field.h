#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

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

// The value of one column in the current row; a copy, valid after the query moves on.
class QueryField {
public:
    QueryField(FieldDef def, std::optional<QString> value);

    [[nodiscard]] const QString& FieldName() const { return def_.Name; }
    [[nodiscard]] const FieldDef& Def() const { return def_; }
    [[nodiscard]] bool IsNull() const { return !value_.has_value(); }
    // Text in the process formats: dates as the short date; empty for NULL.
    [[nodiscard]] QString AsString() const;
    // 0 for NULL or an empty text; raises Error for a text that is not a number.
    [[nodiscard]] qint64 AsInteger() const;
    [[nodiscard]] double AsFloat() const;
    [[nodiscard]] bool AsBoolean() const;
    // Invalid for NULL or a text that is not a date and time.
    [[nodiscard]] QDateTime AsDateTime() const;
    // The driver's own text, unformatted.
    [[nodiscard]] QString raw() const { return value_.value_or(QString()); }

private:
    FieldDef def_;
    std::optional<QString> value_;
};

} // namespace tramidoc
