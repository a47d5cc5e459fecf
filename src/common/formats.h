#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tramidoc::formats {

// The process-wide formats: every date or number the program turns into text, SQL included,
// goes through here, so no conversion depends on the user's locale.
inline constexpr QLatin1StringView kShortDate{"dd/MM/yyyy"};
inline constexpr QChar kThousandsSeparator{u','};
inline constexpr QChar kDecimalSeparator{u'.'};

QString shortDate(QDate date);
// Strict reading in the short date format; invalid when the text is not such a date.
QDate parseShortDate(const QString& text);

QString integer(qint64 value);
// The shortest text that reads back as the same number, with "." and no grouping.
QString decimal(double value);
// Fixed decimals with the decimal separator; thousands grouped only when asked.
QString number(double value, int decimals, bool groupThousands = false);
// Reads a number written with the process's separators (grouping allowed); nullopt-like: ok=false.
double parseNumber(const QString& text, bool* ok);

// Date-time text in the catalogue's compact forms.
QString yyyymmdd(QDate date);
QString yyyymmddhhnnss(const QDateTime& moment);
QString yyyymmddhhnnsszzz(const QDateTime& moment);

// dd/mm/yyyy, as the image lists show a date: written directly, once per row of a folder of
// 100,000 images.
QString listDate(const QDate& date);

// Writes a moment with the program's date patterns (m is the month, n the minute): d dd ddd dddd m
// mm mmm mmmm yy yyyy h hh n nn s ss z zzz, am/pm, "/" and ":" as the date and time separators and
// quoted literals; "m" right after an hour means minutes, as those patterns do.
QString formatMoment(const QDateTime& moment, const QString& pattern);

} // namespace tramidoc::formats
