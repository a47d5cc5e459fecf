#include "reading/date_finder.h"

#include "common/clock.h"
#include "reading/country_finder.h"
#include "reading/page_labels.h"
#include "reading/text_folding.h"
#include "reference/country_names.h"
#include "reference/reading_labels.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace tramidoc {

namespace {

constexpr int kYearsBack = 20;
// Below this the reading is not sure enough of a date's digits.
constexpr float kLeastConfidence = 50;
// A label of one language counts as this many of its common words; a page is in the language
// with the most, two at least.
constexpr int kLanguageWords = 3;
constexpr int kLeastLanguageWords = 2;

const QString kTable = QStringLiteral("etiquetas_fecha.tsv");

// Countries that write the month before the day.
const QSet<QString>& monthFirstCountries()
{
    static const QSet<QString> codes{QStringLiteral("US"), QStringLiteral("PH"),
                                     QStringLiteral("FM"), QStringLiteral("MH"),
                                     QStringLiteral("PW")};
    return codes;
}

// The reading's languages, by their codes in the label table and as Qt knows them.
const std::array<const char*, 7> kLanguageCodes{"es", "en", "pt", "fr", "de", "nl", "it"};
const std::array<QLocale::Language, 7> kLanguages{
    QLocale::Spanish, QLocale::English, QLocale::Portuguese, QLocale::French,
    QLocale::German,  QLocale::Dutch,   QLocale::Italian};

// The date labels of every language, each with its language unless another shares it ("date"
// is English and French).
std::vector<LabelPhrase> datePhrases()
{
    std::vector<LabelPhrase> phrases;
    for (const char* code : kLanguageCodes) {
        const QString language = QString::fromLatin1(code);
        for (LabelPhrase phrase : labelPhrases(kTable, {QStringLiteral("fecha:") + language,
                                                        QStringLiteral("otra:") + language})) {
            phrase.kind = phrase.kind.section(QLatin1Char(':'), 0, 0);
            phrase.language = language;
            const auto same = std::ranges::find_if(phrases, [&phrase](const LabelPhrase& p) {
                return p.kind == phrase.kind && p.folded == phrase.folded;
            });
            if (same == phrases.end()) {
                phrases.push_back(phrase);
            } else if (same->language != language) {
                same->language.clear();
            }
        }
    }
    std::ranges::stable_sort(phrases, [](const LabelPhrase& a, const LabelPhrase& b) {
        return a.folded.count(QLatin1Char(' ')) > b.folded.count(QLatin1Char(' '));
    });
    return phrases;
}

// Folded month name or abbreviation to its month, from every language; a name two languages
// give different months is none.
QHash<QString, int> monthNames()
{
    QHash<QString, int> months;
    QSet<QString> clashing;
    const auto add = [&months, &clashing](QString name, int month) {
        name = foldedForMatching(name).remove(QLatin1Char('.')).trimmed();
        if (name.size() < 3) {
            return;
        }
        if (months.contains(name) && months.value(name) != month) {
            clashing.insert(name);
        }
        months.insert(name, month);
    };
    for (const QLocale::Language language : kLanguages) {
        const QLocale locale(language);
        for (int month = 1; month <= 12; ++month) {
            add(locale.monthName(month, QLocale::LongFormat), month);
            add(locale.monthName(month, QLocale::ShortFormat), month);
            add(locale.standaloneMonthName(month, QLocale::LongFormat), month);
            add(locale.standaloneMonthName(month, QLocale::ShortFormat), month);
        }
    }
    // Forms pages use that the locales do not give.
    add(QStringLiteral("setiembre"), 9);
    add(QStringLiteral("sept"), 9);
    add(QStringLiteral("sep"), 9);
    add(QStringLiteral("mrz"), 3);
    add(QStringLiteral("maerz"), 3);
    add(QStringLiteral("juil"), 7);
    add(QStringLiteral("janv"), 1);
    add(QStringLiteral("fevr"), 2);
    add(QStringLiteral("avr"), 4);
    for (const QString& name : clashing) {
        months.remove(name);
    }
    return months;
}

struct DateForms {
    QHash<QString, int> months = monthNames();
    QRegularExpression yearLast;
    QRegularExpression yearFirst;
    QRegularExpression namedDayFirst;
    QRegularExpression namedMonthFirst;

    DateForms()
    {
        QStringList names = months.keys();
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        for (QString& name : names) {
            name = QRegularExpression::escape(name);
        }
        const QString month = QStringLiteral("(%1)\\.?(?![A-Z])").arg(names.join(QLatin1Char('|')));
        // A date's last digits are followed by no digit, and by no mark and digit (an amount).
        const QString end = QStringLiteral("(?![0-9]|[.,/\\-][0-9])");
        yearLast.setPattern(QStringLiteral("(?<![0-9.,/\\-])([0-9]{1,2}) ?([/.\\-]) ?([0-9]{1,2}) ?"
                                           "(?:([/.\\-]) ?([0-9]{4})|(\\2)([0-9]{2}))") +
                            end);
        yearFirst.setPattern(
            QStringLiteral(
                "(?<![0-9.,/\\-])([0-9]{4}) ?[/.\\-] ?([0-9]{1,2}) ?[/.\\-] ?([0-9]{1,2})") +
            end);
        namedDayFirst.setPattern(
            QStringLiteral("(?<![0-9])([0-9]{1,2})(?:ST|ND|RD|TH|ER|E|O)?\\.? ?"
                           "(?:DE |[-/.] ?)?") +
            month + QStringLiteral(" ?(?:DE |DEL |[-/.,] ?)?([0-9]{4}|[0-9]{2})(?![0-9])"));
        namedMonthFirst.setPattern(QStringLiteral("(?<![A-Z])") + month +
                                   QStringLiteral(" ?([0-9]{1,2})(?:ST|ND|RD|TH)?(?![0-9]) ?,? ?"
                                                  "([0-9]{4})(?![0-9])"));
    }
};

const DateForms& forms()
{
    static const DateForms all;
    return all;
}

// How a numeric date orders its parts; a named month fixes its own.
enum class Form { YearLast, YearFirst, Named };

struct Candidate {
    Form form = Form::Named;
    int first = 0; // the two parts that may be day and month, in the page's order
    int second = 0;
    int year = 0;
    QDate named; // a date with its month named
    int line = 0;
    int place = 0; // the first word's place in its line
    std::vector<int> words;
    QRect box;
    float confidence = 100;
    bool claimed = false;
};

int fullYear(const QString& digits)
{
    const int year = digits.toInt();
    if (digits.size() != 2) {
        return year;
    }
    const int century = 2000 + year;
    return century > Clock::today().year() ? 1900 + year : century;
}

// Every date on the page, line by line.
std::vector<Candidate> candidatesOn(const WordLines& lines)
{
    const DateForms& f = forms();
    const PageWords& page = lines.page();
    std::vector<Candidate> found;
    for (int l = 0; l < static_cast<int>(lines.lines().size()); ++l) {
        const std::vector<int>& words = lines.lines().at(static_cast<size_t>(l));
        QString text;
        std::vector<qsizetype> starts;
        for (int word : words) {
            if (!text.isEmpty()) {
                text += QLatin1Char(' ');
            }
            starts.push_back(text.size());
            text += foldedForMatching(page.words.at(static_cast<size_t>(word)).text);
        }
        const auto add = [&](const QRegularExpressionMatch& m, Form form, int first, int second,
                             int year, QDate named) {
            // Digits of a time or a code that read as a date with an implausible year are none.
            const int yearRead = form == Form::Named ? named.year() : year;
            const int thisYear = Clock::today().year();
            if (yearRead > thisYear || yearRead < thisYear - kYearsBack) {
                return;
            }
            Candidate candidate;
            candidate.form = form;
            candidate.first = first;
            candidate.second = second;
            candidate.year = year;
            candidate.named = named;
            candidate.line = l;
            candidate.place = -1;
            for (size_t p = 0; p < words.size(); ++p) {
                const qsizetype wordEnd =
                    starts.at(p) + page.words.at(static_cast<size_t>(words.at(p))).text.size();
                if (starts.at(p) < m.capturedEnd() && wordEnd > m.capturedStart()) {
                    const ReadWord& word = page.words.at(static_cast<size_t>(words.at(p)));
                    if (candidate.place < 0) {
                        candidate.place = static_cast<int>(p);
                    }
                    candidate.words.push_back(words.at(p));
                    candidate.box = candidate.box.united(word.box);
                    // A month's name read otherwise would not be one; its digits could.
                    if (std::any_of(word.text.cbegin(), word.text.cend(),
                                    [](QChar c) { return c.isDigit(); })) {
                        candidate.confidence = std::min(candidate.confidence, word.confidence);
                    }
                }
            }
            found.push_back(std::move(candidate));
        };
        const auto each = [&text](const QRegularExpression& pattern, const auto& take) {
            QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
            while (matches.hasNext()) {
                take(matches.next());
            }
        };
        each(f.yearLast, [&](const QRegularExpressionMatch& m) {
            const QString year = m.captured(5).isEmpty() ? m.captured(7) : m.captured(5);
            add(m, Form::YearLast, m.captured(1).toInt(), m.captured(3).toInt(), fullYear(year),
                {});
        });
        each(f.yearFirst, [&](const QRegularExpressionMatch& m) {
            add(m, Form::YearFirst, m.captured(2).toInt(), m.captured(3).toInt(),
                m.captured(1).toInt(), {});
        });
        each(f.namedDayFirst, [&](const QRegularExpressionMatch& m) {
            add(m, Form::Named, 0, 0, 0,
                QDate(fullYear(m.captured(3)), f.months.value(m.captured(2)),
                      m.captured(1).toInt()));
        });
        each(f.namedMonthFirst, [&](const QRegularExpressionMatch& m) {
            add(m, Form::Named, 0, 0, 0,
                QDate(m.captured(3).toInt(), f.months.value(m.captured(1)), m.captured(2).toInt()));
        });
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return a.line != b.line ? a.line < b.line : a.place < b.place;
    });
    return found;
}

// Which part is the day, where the parts alone tell.
enum class Order { Unknown, DayFirst, MonthFirst };

Order orderShown(const Candidate& date)
{
    if (date.first > 12 && date.second <= 12) {
        return Order::DayFirst;
    }
    if (date.second > 12 && date.first <= 12) {
        return Order::MonthFirst;
    }
    return Order::Unknown;
}

// The order the page's dates of one form show, when they agree.
Order pageOrder(const std::vector<Candidate>& dates, Form form)
{
    QSet<Order> shown;
    for (const Candidate& date : dates) {
        if (date.form == form && orderShown(date) != Order::Unknown) {
            shown.insert(orderShown(date));
        }
    }
    return shown.size() == 1 ? *shown.cbegin() : Order::Unknown;
}

// Whether the page is in English (true), in a language that writes the day first (false), or
// neither tells.
// Country names by the languages that write them so: "États-Unis" is French, not English.
QHash<QString, QSet<QString>> countryNamesByLanguage()
{
    QHash<QString, QSet<QString>> languages;
    for (const CountryNames& country : countryNames()) {
        for (const QString& language : countryNameLanguages()) {
            for (const QString& name : readingLabels(QStringLiteral("nombres_paises.tsv"),
                                                     country.alfa2 + QLatin1Char(':') + language)) {
                languages[labelTokens(name).join(QLatin1Char(' '))].insert(language);
            }
        }
    }
    return languages;
}

// Whether the page is in English (true), in a language that writes the day first (false), or
// neither tells: by its common words, the languages of its labels and of the country names it
// writes.
std::optional<bool> pageInEnglish(const WordLines& lines, const std::vector<PageLabel>& labels)
{
    static const std::vector<std::pair<QString, QSet<QString>>> languages = [] {
        std::vector<std::pair<QString, QSet<QString>>> all;
        for (const char* language : kLanguageCodes) {
            const QString code = QString::fromLatin1(language);
            const QStringList words = readingLabels(kTable, QStringLiteral("palabras:") + code);
            all.emplace_back(code, QSet<QString>(words.cbegin(), words.cend()));
        }
        return all;
    }();
    static const QHash<QString, QSet<QString>> names = countryNamesByLanguage();
    QHash<QString, int> counts;
    for (const WordGroup& line : lines.lines()) {
        QStringList tokens;
        for (const int word : line) {
            tokens << labelTokens(lines.page().words.at(static_cast<size_t>(word)).text);
        }
        for (const QString& token : tokens) {
            for (const auto& [code, words] : languages) {
                counts[code] += words.contains(token) ? 1 : 0;
            }
        }
        // A name of one or two words; a name English shares tells nothing.
        for (qsizetype at = 0; at < tokens.size(); ++at) {
            for (qsizetype length = 1; length <= 2 && at + length <= tokens.size(); ++length) {
                const auto found = names.constFind(tokens.mid(at, length).join(QLatin1Char(' ')));
                if (found != names.cend() && !found->contains(QStringLiteral("en"))) {
                    for (const QString& code : *found) {
                        counts[code] += kLanguageWords;
                    }
                }
            }
        }
    }
    // A label of one language says more than a common word.
    for (const PageLabel& label : labels) {
        if (!label.language.isEmpty()) {
            counts[label.language] += kLanguageWords;
        }
    }
    const int english = counts.value(QStringLiteral("en"));
    int other = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() != QStringLiteral("en")) {
            other = std::max(other, it.value());
        }
    }
    if (std::max(english, other) < kLeastLanguageWords || english == other) {
        return std::nullopt;
    }
    return english > other;
}

QString alpha2Of(std::optional<int> country)
{
    if (country) {
        for (const CountryNames& names : countryNames()) {
            if (names.codigo == *country) {
                return names.alfa2;
            }
        }
    }
    return {};
}

struct Context {
    Order yearLastOrder = Order::Unknown;
    Order yearFirstOrder = Order::Unknown;
    std::optional<bool> english;
    QString country; // alpha-2, empty when unknown
};

// The date as its order reads, valid or not; nothing when the order is not known.
std::optional<QDate> resolved(const Candidate& date, const Context& context)
{
    QDate result;
    if (date.form == Form::Named) {
        result = date.named;
    } else {
        Order order = orderShown(date);
        if (date.first == date.second) {
            order = Order::DayFirst;
        }
        if (date.form == Form::YearLast && order == Order::Unknown) {
            order = context.yearLastOrder;
            if (order == Order::Unknown && context.english == false) {
                order = Order::DayFirst;
            }
            if (order == Order::Unknown && !context.country.isEmpty()) {
                order = monthFirstCountries().contains(context.country) ? Order::MonthFirst
                                                                        : Order::DayFirst;
            }
        }
        if (date.form == Form::YearFirst && order == Order::Unknown) {
            order = context.yearFirstOrder;
            // Year, month and day is ISO's order, which year-first dates follow unless the page's
            // others show the day before the month.
            if (order == Order::Unknown) {
                order = Order::MonthFirst;
            }
        }
        if (order == Order::Unknown) {
            return std::nullopt;
        }
        const int day = order == Order::DayFirst ? date.first : date.second;
        const int month = order == Order::DayFirst ? date.second : date.first;
        result = QDate(date.year, month, day);
    }
    return result;
}

bool plausible(const QDate& date)
{
    const QDate today = Clock::today();
    return date.isValid() && date <= today && date >= today.addYears(-kYearsBack);
}

// The dates each label names: in the nearest cell to its right (or glued to it), else on the
// line under it in its column (a header row's), the one under the label itself first, unless
// a label of its own stands before it.
std::vector<std::pair<const PageLabel*, int>>
claims(const PageWords& page, const std::vector<PageLabel>& labels, std::vector<Candidate>& dates)
{
    std::vector<std::pair<const PageLabel*, int>> claimed;
    const auto inGroup = [](const Candidate& date, const WordGroup& group) {
        return std::ranges::any_of(date.words, [&group](int word) {
            return std::ranges::find(group, word) != group.end();
        });
    };
    std::vector<int> labelWords;
    for (const PageLabel& label : labels) {
        labelWords.insert(labelWords.end(), label.words.cbegin(), label.words.cend());
    }
    for (const PageLabel& label : labels) {
        int chosen = -1;
        const std::vector<WordGroup> right = valueGroupsRightOf(page, label);

        WordGroup cell = right.empty() ? WordGroup{} : right.front();
        if (label.glued) {
            cell.push_back(label.words.back());
        }
        for (int i = 0; i < static_cast<int>(dates.size()) && chosen < 0; ++i) {
            const Candidate& date = dates.at(static_cast<size_t>(i));
            if (!date.claimed && inGroup(date, cell)) {
                chosen = i;
            }
        }
        if (chosen < 0) {
            const std::vector<WordGroup> below = linesBelow(page, label.words, 1);
            for (int i = 0; i < static_cast<int>(dates.size()) && !below.empty(); ++i) {
                const Candidate& date = dates.at(static_cast<size_t>(i));
                // A date with a label before it on its line is that label's.
                const bool ownLabel = std::ranges::any_of(below.front(), [&](int word) {
                    return std::ranges::find(labelWords, word) != labelWords.end() &&
                           page.words.at(static_cast<size_t>(word)).box.left() < date.box.left();
                });
                if (date.claimed || ownLabel || !inGroup(date, below.front())) {
                    continue;
                }
                const bool under =
                    date.box.left() <= label.box.right() && date.box.right() >= label.box.left();
                if (chosen < 0 || under) {
                    chosen = i;
                }
                if (under) {
                    break;
                }
            }
        }
        if (chosen >= 0) {
            dates.at(static_cast<size_t>(chosen)).claimed = true;
            claimed.emplace_back(&label, chosen);
        }
    }
    return claimed;
}

} // namespace

std::optional<FoundDate> findDocumentDate(const PageWords& page, std::optional<int> issuerCountry)
{
    static const std::vector<LabelPhrase> phrases = datePhrases();
    const WordLines lines(page);
    std::vector<Candidate> dates = candidatesOn(lines);
    if (dates.empty()) {
        return std::nullopt;
    }
    const std::vector<PageLabel> labels = findLabels(page, phrases);
    const Context context{.yearLastOrder = pageOrder(dates, Form::YearLast),
                          .yearFirstOrder = pageOrder(dates, Form::YearFirst),
                          .english = pageInEnglish(lines, labels),
                          .country = alpha2Of(issuerCountry)};
    const auto found = [](const Candidate& date, const QDate& value, const QString& label) {
        return FoundDate{value,
                         {.label = label,
                          .page = 0,
                          .box = date.box,
                          .pageSize = {},
                          .confidence = date.confidence}};
    };
    // The first date a label names the document's; it alone counts, readable or not.
    for (const auto& [label, index] : claims(page, labels, dates)) {
        if (label->kind == QStringLiteral("fecha")) {
            const Candidate& date = dates.at(static_cast<size_t>(index));
            const std::optional<QDate> value = resolved(date, context);
            if (!value || !plausible(*value) || date.confidence < kLeastConfidence) {
                return std::nullopt;
            }
            return found(date, *value, label->text);
        }
    }
    // An impossible or implausible date is no date; one whose order nothing tells ends the search,
    // as a later one would be another's.
    for (const Candidate& date : dates) {
        if (date.claimed) {
            continue;
        }
        const std::optional<QDate> value = resolved(date, context);
        if (!value) {
            return std::nullopt;
        }
        if (plausible(*value) && date.confidence >= kLeastConfidence) {
            return found(date, *value, QString());
        }
    }
    return std::nullopt;
}

} // namespace tramidoc
