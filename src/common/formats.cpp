/*
 * Turns dates, moments and numbers into text and back with fixed separators and Spanish names.
 * Numbers go through locales built here; fixed date forms go through Qt's patterns, and the free
 * patterns through a small interpreter in formatMoment. That interpreter and listDate call each
 * other, split by the year: 0 to 9999 is written digit by digit, the rest by the pattern.
 */
#include "common/formats.h"

#include <QLocale>

#include <iterator>

namespace tramidoc::formats {

namespace {

// Built once at first use and shared by the number conversions, so a change of the default locale
// doesn't reach them.
const QLocale& cLocale()
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator);
        return c;
    }();
    return locale;
}

QString padded(int value, int width)
{
    // Prepending zeros would put them before the sign, -5 at width 3 becoming "0-5", so negatives
    // take another way.
    if (value < 0) {
        return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
    }
    // Without the argument parser: dates of every row of a list pass through here.
    QString digits = QString::number(value);
    // The width is a minimum: a longer number is never cut.
    if (digits.size() < width) {
        digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
    }
    return digits;
}

// Counts how many times `ch` repeats from `pos`, case-insensitively.
qsizetype runLength(const QString& text, qsizetype pos, QChar ch)
{
    qsizetype n = 0;
    while (pos + n < text.size() && text.at(pos + n).toLower() == ch) {
        ++n;
    }
    return n;
}

const QStringList& spanishMonths()
{
    static const QStringList names{
        QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
        QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
        QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
        QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    return names;
}

const QStringList& spanishDays()
{
    static const QStringList names{QStringLiteral("lunes"),     QStringLiteral("martes"),
                                   QStringLiteral("miércoles"), QStringLiteral("jueves"),
                                   QStringLiteral("viernes"),   QStringLiteral("sábado"),
                                   QStringLiteral("domingo")};
    return names;
}

// A month or a day for a run of n letters: its number, as 1 or 01, for one or two; otherwise name
// `index` (from 1) of `names`, cut to three letters for a run of three.
QString numberOrName(qsizetype n, int number, const QStringList& names, int index)
{
    if (n == 1) {
        return QString::number(number);
    }
    if (n == 2) {
        return padded(number, 2);
    }
    const QString& name = names.at(index - 1);
    return n == 3 ? name.left(3) : name;
}

} // namespace

QString shortDate(QDate date)
{
    return date.isValid() ? date.toString(kShortDate) : QString();
}

QDate parseShortDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), kShortDate);
}

QString integer(qint64 value)
{
    return QString::number(value);
}

QString decimal(double value)
{
    // The 'g' form turns to an exponent for very large or very small values.
    return cLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

QString number(double value, int decimals, bool groupThousands)
{
    // 1234.5 with two decimals gives "1234.50", or "1,234.50" when grouped.
    if (!groupThousands) {
        return cLocale().toString(value, 'f', decimals);
    }
    // English (United States) groups with "," and separates decimals with ".", as the process does.
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(value, 'f', decimals);
}

double parseNumber(const QString& text, bool* ok)
{
    QString plain = text.trimmed();
    // Every comma goes before reading, wherever it stands: "1,234.50" is read as 1234.5.
    plain.remove(kThousandsSeparator);
    return cLocale().toDouble(plain, ok);
}

QString yyyymmdd(QDate date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString yyyymmddhhnnss(const QDateTime& moment)
{
    // Qt's own pattern letters, where MM is the month and mm the minutes, unlike those of
    // formatMoment. An invalid moment gives an empty string.
    return moment.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString yyyymmddhhnnsszzz(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

QString listDate(const QDate& date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Four digit places hold only these years. The range must match the one in formatMoment, or
    // the two would call each other without end. An invalid date comes as zeros and gives
    // "00/00/0000".
    if (year < 0 || year > 9999) {
        return formatMoment(QDateTime(date, QTime(0, 0), Qt::UTC), QStringLiteral("dd/mm/yyyy"));
    }
    // Keeps only the last digit, so dividing first picks the place: for 2024, 2024 / 10 = 202
    // gives "2".
    const auto digit = [](int value) { return QChar(u'0' + value % 10); };
    const QChar text[] = {digit(day / 10),  digit(day),  QChar(u'/'),        digit(month / 10),
                          digit(month),     QChar(u'/'), digit(year / 1000), digit(year / 100),
                          digit(year / 10), digit(year)};
    return QString(text, std::size(text));
}

QString formatMoment(const QDateTime& moment, const QString& pattern)
{
    const QDate date = moment.date();
    if (pattern.compare(QLatin1String("dd/mm/yyyy"), Qt::CaseInsensitive) == 0 &&
        date.year() >= 0 && date.year() <= 9999) {
        return listDate(date);
    }
    const QTime time = moment.time();
    QString out;
    // True from an hour until its minutes or another field: it decides what a short run of "m"
    // means.
    bool afterHour = false;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar ch = pattern.at(i).toLower();
        if (ch == u'"' || ch == u'\'') {
            // A literal ends at the same kind of quote that opened it, or at the end of the
            // pattern when none follows.
            const qsizetype end = pattern.indexOf(pattern.at(i), i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Must come before the letter runs, or the "m" in it would be read as a month or minutes.
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const qsizetype n = runLength(pattern, i, ch);
        switch (ch.unicode()) {
        case u'y': out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4); break;
        case u'm':
            // In "dd/mm hh:mm" the first "mm" is the month and the second the minutes. Clearing
            // the flag makes a later "mm" the month again.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
                afterHour = false;
            } else {
                out += numberOrName(n, date.month(), spanishMonths(), date.month());
            }
            break;
        case u'd': out += numberOrName(n, date.day(), spanishDays(), date.dayOfWeek()); break;
        case u'h':
            out += n == 1 ? QString::number(time.hour()) : padded(time.hour(), 2);
            afterHour = true;
            i += n;
            // Skips the reset below, which would clear the flag just set.
            continue;
        case u'n': out += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2); break;
        case u's': out += n == 1 ? QString::number(time.second()) : padded(time.second(), 2); break;
        case u'z': out += n >= 3 ? padded(time.msec(), 3) : QString::number(time.msec()); break;
        default:
            // Separators and unknown letters are copied as written. Leaving the flag alone lets
            // the ":" in "hh:mm" stand between hour and minutes.
            out += pattern.mid(i, n);
            i += n;
            continue;
        }
        // Another field ends the hour's reach: in "hh dd mm" the "mm" is the month.
        if (ch != u'm') {
            afterHour = false;
        }
        i += n;
    }
    return out;
}

} // namespace tramidoc::formats
