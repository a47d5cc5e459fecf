#include "reading/date_finder.h"

#include "reading/text_folding.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace tramidoc {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2100;

// The month names of a language, folded, as one alternation; the month is its place in it.
QStringList monthNames(QLocale::Language language)
{
    const QLocale locale(language);
    QStringList names;
    for (int month = 1; month <= 12; ++month) {
        names << foldedForMatching(locale.monthName(month, QLocale::LongFormat));
    }
    return names;
}

struct DateForms {
    QStringList spanish = monthNames(QLocale::Spanish);
    QStringList english = monthNames(QLocale::English);
    QRegularExpression dayFirst{
        QStringLiteral("(?<![0-9])([0-9]{1,2})([/.\\-])([0-9]{1,2})[/.\\-]([0-9]{4})(?![0-9])")};
    QRegularExpression yearFirst{
        QStringLiteral("(?<![0-9])([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?![0-9])")};
    QRegularExpression spanishWords{
        QStringLiteral("(?<![0-9])([0-9]{1,2})\\s+DE\\s+(%1|SETIEMBRE)\\s+(?:DE(?:L)?\\s+)?"
                       "([0-9]{4})(?![0-9])")
            .arg(spanish.join(QLatin1Char('|')))};
    QRegularExpression englishMonthFirst{
        QStringLiteral("(?<![A-Z])(%1)\\s+([0-9]{1,2})(?:ST|ND|RD|TH)?,?\\s+([0-9]{4})(?![0-9])")
            .arg(english.join(QLatin1Char('|')))};
    QRegularExpression englishDayFirst{
        QStringLiteral("(?<![0-9])([0-9]{1,2})(?:ST|ND|RD|TH)?\\s+(%1),?\\s+([0-9]{4})(?![0-9])")
            .arg(english.join(QLatin1Char('|')))};
    QRegularExpression own{QStringLiteral(
        "(?<![A-Z])(?:FECHA|DATE|DATED|EMISION|EMITIDO|EMITIDA|ISSUED|EXPEDIDO|EXPEDICION)")};
    // Stems, so that a word the reading misspells ("vencimienta") still names another date.
    QRegularExpression other{
        QStringLiteral("(?<![A-Z])(?:VENC|DUE|EXPIR|VALID|VIGEN|HASTA|UNTIL|EMBARQ|SHIPM|SHIPPED|"
                       "ARRIB|ARRIV|LLEGAD|"
                       "NACIM|BIRTH|ENTREG|DELIVER|PAGO|PAYMENT|PRODUC|ELABOR|FABRIC|MANUFACT)")};
};

const DateForms& forms()
{
    static const DateForms all;
    return all;
}

std::optional<QDate> dateOf(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid() || year < kFirstYear || year > kLastYear) {
        return std::nullopt;
    }
    return date;
}

int monthOf(const QStringList& names, const QString& name)
{
    if (name == QStringLiteral("SETIEMBRE")) {
        return 9;
    }
    return static_cast<int>(names.indexOf(name)) + 1;
}

struct Found {
    qsizetype at;
    QDate date;
};

// Every date of a folded line, in no particular order.
std::vector<Found> datesIn(const QString& line)
{
    const DateForms& f = forms();
    std::vector<Found> found;
    const auto add = [&found](qsizetype at, std::optional<QDate> date) {
        if (date) {
            found.push_back({at, *date});
        }
    };
    const auto each = [&line](const QRegularExpression& pattern, const auto& take) {
        QRegularExpressionMatchIterator matches = pattern.globalMatch(line);
        while (matches.hasNext()) {
            take(matches.next());
        }
    };
    each(f.dayFirst, [&](const QRegularExpressionMatch& m) {
        add(m.capturedStart(),
            dateOf(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(1).toInt()));
    });
    each(f.yearFirst, [&](const QRegularExpressionMatch& m) {
        add(m.capturedStart(),
            dateOf(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
    });
    each(f.spanishWords, [&](const QRegularExpressionMatch& m) {
        add(m.capturedStart(), dateOf(m.captured(3).toInt(), monthOf(f.spanish, m.captured(2)),
                                      m.captured(1).toInt()));
    });
    each(f.englishMonthFirst, [&](const QRegularExpressionMatch& m) {
        add(m.capturedStart(), dateOf(m.captured(3).toInt(), monthOf(f.english, m.captured(1)),
                                      m.captured(2).toInt()));
    });
    each(f.englishDayFirst, [&](const QRegularExpressionMatch& m) {
        add(m.capturedStart(), dateOf(m.captured(3).toInt(), monthOf(f.english, m.captured(2)),
                                      m.captured(1).toInt()));
    });
    return found;
}

} // namespace

std::optional<QDate> findDocumentDate(const QString& text)
{
    const DateForms& f = forms();
    std::optional<QDate> first;
    for (const QString& line : foldedForMatching(text).split(QLatin1Char('\n'))) {
        std::vector<Found> dates = datesIn(line);
        if (dates.empty()) {
            continue;
        }
        std::sort(dates.begin(), dates.end(),
                  [](const Found& a, const Found& b) { return a.at < b.at; });
        // The words between the line's start (or the previous date) and each date name it.
        qsizetype from = 0;
        for (const Found& date : dates) {
            const QString before = line.mid(from, date.at - from);
            from = date.at + 1;
            if (f.other.match(before).hasMatch()) {
                continue;
            }
            if (f.own.match(before).hasMatch()) {
                return date.date;
            }
            if (!first) {
                first = date.date;
            }
        }
    }
    return first;
}

} // namespace tramidoc
