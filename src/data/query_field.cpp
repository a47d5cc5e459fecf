/*
 * Maps ODBC type codes to the field kinds used here and converts one column's value when it is
 * asked for. The value is held as NULL, as text or as a 64-bit integer. The numeric and boolean
 * accessors take a held integer directly and otherwise parse the trimmed text from raw(), while
 * AsString formats dates through AsDateTime.
 */
#include "data/query_field.h"

#include "common/error.h"
#include "common/formats.h"

#include <sql.h>
#include <sqlext.h>

#include <cmath>

namespace tramidoc {

FieldType fieldTypeOfSql(int sqlType)
{
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR: return FieldType::String;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT: return FieldType::Integer;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return FieldType::Float;
    // ODBC 3 and ODBC 2 number dates, times and timestamps differently, so both codes of each are
    // mapped.
    case SQL_TYPE_DATE:
    case SQL_DATE: return FieldType::Date;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return FieldType::DateTime;
    case SQL_TYPE_TIME:
    case SQL_TIME: return FieldType::Time;
    case SQL_BIT: return FieldType::Boolean;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return FieldType::Binary;
    default: return FieldType::Other;
    }
}

QueryField::QueryField(FieldDef def, std::optional<QString> value) : def_(std::move(def))
{
    // Without a value the variant stays at its first alternative, the one IsNull looks for. An
    // empty text is stored as text and so is not NULL.
    if (value) {
        value_ = std::move(*value);
    }
}

QueryField::QueryField(FieldDef def, std::optional<qint64> whole) : def_(std::move(def))
{
    if (whole) {
        value_ = *whole;
    }
}

QString QueryField::raw() const
{
    if (const qint64* number = whole()) {
        return QString::number(*number);
    }
    // NULL and an empty text look the same from here on; only IsNull tells them apart.
    const QString* value = text();
    return value ? *value : QString();
}

QString QueryField::AsString() const
{
    if (whole()) {
        return raw();
    }
    const QString* value = text();
    if (!value) {
        return {};
    }
    if (def_.DataType == FieldType::Date || def_.DataType == FieldType::DateTime) {
        const QDateTime moment = AsDateTime();
        if (!moment.isValid()) {
            // A text that does not parse as a date is shown as it came rather than lost.
            return *value;
        }
        // Midnight counts as having no time: 2024-03-05 00:00:00 shows the date alone, 2024-03-05
        // 08:30:00 shows both.
        if (def_.DataType == FieldType::Date || moment.time() == QTime(0, 0)) {
            return formats::shortDate(moment.date());
        }
        return formats::shortDate(moment.date()) + QLatin1Char(' ') +
               formats::formatMoment(moment, QStringLiteral("hh:nn:ss"));
    }
    return *value;
}

qint64 QueryField::AsInteger() const
{
    if (const qint64* number = whole()) {
        return *number;
    }
    const QString text = raw().trimmed();
    if (text.isEmpty()) {
        return 0;
    }
    bool ok = false;
    // Tried before the double, which holds whole numbers exactly only up to 2^53.
    const qint64 integer = text.toLongLong(&ok);
    if (ok) {
        return integer;
    }
    const double real = text.toDouble(&ok);
    // Texts with decimals round half away from zero: "2.5" gives 3 and "-2.5" gives -3. "inf" and
    // "nan" parse as doubles, so the finite test sends them to the error.
    if (ok && std::isfinite(real)) {
        return std::llround(real);
    }
    throw Error(QStringLiteral("'%1' no es un valor entero valido").arg(text));
}

double QueryField::AsFloat() const
{
    if (const qint64* number = whole()) {
        return static_cast<double>(*number);
    }
    const QString text = raw().trimmed();
    if (text.isEmpty()) {
        return 0.0;
    }
    bool ok = false;
    const double real = text.toDouble(&ok);
    if (!ok) {
        throw Error(QStringLiteral("'%1' no es un valor numerico valido").arg(text));
    }
    return real;
}

bool QueryField::AsBoolean() const
{
    if (const qint64* number = whole()) {
        return *number != 0;
    }
    const QString text = raw().trimmed().toLower();
    // NULL arrives as an empty text and is false; a text other than these few is true.
    return !text.isEmpty() && text != QLatin1String("0") && text != QLatin1String("f") &&
           text != QLatin1String("false");
}

QDateTime QueryField::AsDateTime() const
{
    if (IsNull()) {
        return {};
    }
    const QString text = raw().trimmed();
    // The first 19 characters end at the seconds, so "2024-03-05 10:20:30.123" parses without its
    // fraction. The form with a T is tried next, then a date alone, taken as midnight.
    QDateTime moment = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!moment.isValid()) {
        moment = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid()) {
            moment = QDateTime(date, QTime(0, 0));
        }
    }
    return moment;
}

} // namespace tramidoc
