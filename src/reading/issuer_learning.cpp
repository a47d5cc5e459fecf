#include "reading/issuer_learning.h"

#include "catalogue/learnt_issuers.h"
#include "common/clock.h"
#include "common/error.h"
#include "reading/text_folding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>

namespace tramidoc {

namespace {

Q_LOGGING_CATEGORY(lcLearning, "tramidoc.lectura")

// The letterhead and the footer, as fractions of the page's height: where an issuer's name,
// address and tax number stand, and a document's own values seldom do.
constexpr double kHeadShare = 0.22;
constexpr double kFootShare = 0.88;
// Enough words to tell issuers apart without keeping a page's text.
constexpr qsizetype kMostMarks = 80;
// Shared words, against the smaller set, for two pages to be the same issuer's.
constexpr double kSameIssuer = 0.4;
constexpr int kFewestShared = 4;
// Shared words above which a page is the same layout as the one recorded.
constexpr double kSameLayout = 0.8;
// How far, as a share of the page, a value may move and still stand at its recorded place, and
// a mark of the letterhead still be the same one (a sheet fed a little askew or shifted).
constexpr double kSamePlace = 0.03;
constexpr double kMarkDrift = 0.04;
// A label: a few words, and a gap wider than this many heights ends it.
constexpr int kMostLabelWords = 4;
constexpr double kLabelGap = 2.5;
constexpr double kLabelAbove = 3.0;
// How far a value may stand from where it was learnt: label heights, or a share of the page's
// width when it stood alone.
constexpr double kNearLabel = 1.5;
constexpr double kNearPlace = 0.025;
// A value's characters must have been read with this confidence at least.
constexpr float kFewestConfidence = 50;
constexpr int kMostValueWords = 3;
// Dates further back than this are no document's of today.
constexpr int kOldestYears = 30;

using Line = std::vector<int>; // indexes of a line's words, left to right

QString stripped(const QString& word)
{
    const QString folded = foldedForMatching(word);
    qsizetype start = 0;
    qsizetype end = folded.size();
    while (start < end && !folded.at(start).isLetterOrNumber()) {
        ++start;
    }
    while (end > start && !folded.at(end - 1).isLetterOrNumber()) {
        --end;
    }
    return folded.mid(start, end - start);
}

bool hasLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

bool hasDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A label is words: more letters than digits ("Date", "N°", not a reference printed above).
bool labelLike(const QString& text)
{
    const auto letters =
        std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
    const auto digits =
        std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    return letters > digits;
}

bool allDigits(const QString& text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A number as it is compared: no spaces, no leading '#', one case.
QString comparable(const QString& number)
{
    QString plain = number.simplified().remove(QLatin1Char(' ')).toUpper();
    while (plain.startsWith(QLatin1Char('#'))) {
        plain.remove(0, 1);
    }
    return plain;
}

// A number's form: an issuer's numbers keep it from one document to the next.
QString shapeOf(const QString& number)
{
    QString shape = comparable(number);
    for (QChar& c : shape) {
        if (c.isDigit()) {
            c = QLatin1Char('9');
        } else if (c.isLetter()) {
            c = QLatin1Char('A');
        }
    }
    return shape;
}

// A value read in the issuer's form: where the form has a digit the reading's O or Q is the zero
// it took; nothing when the value does not have that form (cut short, run into another word).
std::optional<QString> inShape(const QString& value, const QString& shape)
{
    QString read = value.simplified().remove(QLatin1Char(' '));
    while (read.startsWith(QLatin1Char('#'))) {
        read.remove(0, 1);
    }
    if (shape.isEmpty()) {
        return read;
    }
    if (read.size() != shape.size()) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (shape.at(i) == QLatin1Char('9') &&
            (read.at(i) == QLatin1Char('O') || read.at(i) == QLatin1Char('Q'))) {
            read[i] = QLatin1Char('0');
        }
    }
    return shapeOf(read) == shape ? std::optional<QString>(read) : std::nullopt;
}

std::vector<Line> linesOf(const PageWords& page)
{
    std::map<int, Line> byLine;
    for (int i = 0; i < static_cast<int>(page.words.size()); ++i) {
        byLine[page.words[static_cast<std::size_t>(i)].line].push_back(i);
    }
    std::vector<Line> lines;
    for (auto& [index, words] : byLine) {
        std::sort(words.begin(), words.end(), [&page](int a, int b) {
            return page.words[static_cast<std::size_t>(a)].box.left() <
                   page.words[static_cast<std::size_t>(b)].box.left();
        });
        lines.push_back(std::move(words));
    }
    return lines;
}

// A run of consecutive words of one line.
struct Run {
    std::size_t line = 0;
    std::size_t first = 0;
    std::size_t count = 0;
};

class Layout {
public:
    explicit Layout(const PageWords& page) : page_(page), lines_(linesOf(page)) {}

    [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
    [[nodiscard]] const ReadWord& word(const Run& run, std::size_t k) const
    {
        return page_.words[static_cast<std::size_t>(lines_[run.line][run.first + k])];
    }
    [[nodiscard]] QRect box(const Run& run) const
    {
        QRect united;
        for (std::size_t k = 0; k < run.count; ++k) {
            united = united.united(word(run, k).box);
        }
        return united;
    }
    [[nodiscard]] QString joined(const Run& run, const QString& separator) const
    {
        QStringList texts;
        for (std::size_t k = 0; k < run.count; ++k) {
            texts << word(run, k).text;
        }
        return texts.join(separator);
    }
    [[nodiscard]] float confidence(const Run& run) const
    {
        float lowest = 100;
        for (std::size_t k = 0; k < run.count; ++k) {
            lowest = std::min(lowest, word(run, k).confidence);
        }
        return lowest;
    }
    [[nodiscard]] QString key(const Run& run) const
    {
        QStringList keys;
        for (std::size_t k = 0; k < run.count; ++k) {
            const QString part = stripped(word(run, k).text);
            if (!part.isEmpty()) {
                keys << part;
            }
        }
        return keys.join(QLatin1Char(' '));
    }

    // Every run of up to `most` words, line by line.
    template <typename Visit> void eachRun(std::size_t most, const Visit& visit) const
    {
        for (std::size_t l = 0; l < lines_.size(); ++l) {
            for (std::size_t i = 0; i < lines_[l].size(); ++i) {
                for (std::size_t n = 1; n <= most && i + n <= lines_[l].size(); ++n) {
                    visit(Run{.line = l, .first = i, .count = n});
                }
            }
        }
    }

    // The words that label a value: those right before it on its line, else those above it in
    // its column on the nearest line there.
    [[nodiscard]] std::optional<Run> labelOf(const Run& value) const
    {
        const Line& line = lines_[value.line];
        const int height = std::max(1, word(value, 0).box.height());
        std::size_t first = value.first;
        int left = word(value, 0).box.left();
        while (first > 0 && value.first - first < kMostLabelWords) {
            const ReadWord& before = page_.words[static_cast<std::size_t>(line[first - 1])];
            if (left - before.box.right() > kLabelGap * height || !labelLike(before.text)) {
                break;
            }
            left = before.box.left();
            --first;
        }
        if (first < value.first) {
            return Run{.line = value.line, .first = first, .count = value.first - first};
        }
        const QRect area = box(value);
        for (std::size_t l = value.line; l-- > 0;) {
            const Line& above = lines_[l];
            std::optional<std::size_t> from;
            std::size_t to = 0;
            for (std::size_t i = 0; i < above.size(); ++i) {
                const QRect& b = page_.words[static_cast<std::size_t>(above[i])].box;
                if (b.right() >= area.left() && b.left() <= area.right()) {
                    from = from.value_or(i);
                    to = i;
                }
            }
            if (!from) {
                continue;
            }
            const Run label{.line = l,
                            .first = *from,
                            .count = std::min<std::size_t>(to - *from + 1, kMostLabelWords)};
            if (area.top() - box(label).bottom() > kLabelAbove * height ||
                !labelLike(joined(label, QStringLiteral(" ")))) {
                return std::nullopt;
            }
            return label;
        }
        return std::nullopt;
    }

    // The run of `count` words whose first word's top left is nearest `at`, within `reach`.
    [[nodiscard]] std::optional<Run> runNear(const QPointF& at, double reach,
                                             std::size_t count) const
    {
        std::optional<Run> nearest;
        double best = reach;
        for (std::size_t l = 0; l < lines_.size(); ++l) {
            for (std::size_t i = 0; i + count <= lines_[l].size(); ++i) {
                const QRect& b = page_.words[static_cast<std::size_t>(lines_[l][i])].box;
                const double distance = std::hypot(b.left() - at.x(), b.top() - at.y());
                if (distance <= best) {
                    best = distance;
                    nearest = Run{.line = l, .first = i, .count = count};
                }
            }
        }
        return nearest;
    }

private:
    const PageWords& page_;
    std::vector<Line> lines_;
};

// A mark is a word with its place, as fractions of the page ("WORD@0.12,0.05"): the same words
// where the layout puts them tell the issuer's documents from another layout of its own.
QString markText(const QString& word, double x, double y)
{
    return word + QStringLiteral("@%1,%2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3);
}

struct Mark {
    QString word;
    double x = 0;
    double y = 0;
};

Mark markOf(const QString& text)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        return {.word = text, .x = -1, .y = -1};
    }
    const QStringList place = text.mid(at + 1).split(QLatin1Char(','));
    return {.word = text.left(at), .x = place.value(0).toDouble(), .y = place.value(1).toDouble()};
}

QStringList marksOf(const PageWords& page, const SavedValues& saved = {})
{
    QStringList marks;
    // A document's own values change from one to the next: they tell no issuer.
    QSet<QString> seen{stripped(saved.numero)};
    const double width = std::max(1, page.size.width());
    const double height = std::max(1, page.size.height());
    for (const ReadWord& word : page.words) {
        const double middle = word.box.center().y() / height;
        if (middle > kHeadShare && middle < kFootShare) {
            continue;
        }
        const QString mark = stripped(word.text);
        // Words, and long numbers (tax and registration numbers); not amounts or dates.
        const bool wordLike = mark.size() >= 3 && hasLetter(mark);
        const bool taxLike = mark.size() >= 8 && allDigits(mark);
        if ((wordLike || taxLike) && !seen.contains(mark)) {
            seen.insert(mark);
            marks << markText(mark, word.box.left() / width, word.box.top() / height);
            if (marks.size() == kMostMarks) {
                break;
            }
        }
    }
    return marks;
}

// Whether a mark of one page stands on the other, the same word about the same place.
bool hasMark(const std::vector<Mark>& marks, const Mark& wanted)
{
    return std::any_of(marks.begin(), marks.end(), [&wanted](const Mark& mark) {
        return mark.word == wanted.word && std::abs(mark.x - wanted.x) <= kMarkDrift &&
               std::abs(mark.y - wanted.y) <= kMarkDrift;
    });
}

std::vector<Mark> decoded(const QStringList& marks)
{
    std::vector<Mark> all;
    all.reserve(static_cast<std::size_t>(marks.size()));
    for (const QString& mark : marks) {
        all.push_back(markOf(mark));
    }
    return all;
}

// The marks of `a` that `b` has too.
QStringList sharedMarks(const QStringList& a, const QStringList& b)
{
    const std::vector<Mark> other = decoded(b);
    QStringList shared;
    for (const QString& mark : a) {
        if (hasMark(other, markOf(mark))) {
            shared << mark;
        }
    }
    return shared;
}

double likeness(const QStringList& a, const QStringList& b)
{
    if (a.isEmpty() || b.isEmpty()) {
        return 0;
    }
    const auto shared = sharedMarks(a, b).size();
    if (shared < kFewestShared) {
        return 0;
    }
    return double(shared) / double(std::min(a.size(), b.size()));
}

// A numeric date's three parts; nothing for other text.
std::optional<std::array<int, 3>> dateParts(const QString& text)
{
    static const QRegularExpression numeric(
        QStringLiteral("^(\\d{1,4})[./\\-](\\d{1,2})[./\\-](\\d{1,4})$"));
    const QRegularExpressionMatch match = numeric.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return std::array<int, 3>{match.captured(1).toInt(), match.captured(2).toInt(),
                              match.captured(3).toInt()};
}

QDate dateInForm(const std::array<int, 3>& parts, const QString& form)
{
    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        switch (form.at(i).toLatin1()) {
        case 'd': day = parts[static_cast<std::size_t>(i)]; break;
        case 'm': month = parts[static_cast<std::size_t>(i)]; break;
        default: year = parts[static_cast<std::size_t>(i)]; break;
        }
    }
    if (year < 100) {
        year += year < 70 ? 2000 : 1900;
    }
    return {year, month, day};
}

const QStringList& dateForms()
{
    static const QStringList forms{QStringLiteral("dmy"), QStringLiteral("mdy"),
                                   QStringLiteral("ymd"), QStringLiteral("ydm")};
    return forms;
}

bool plausible(const QDate& date)
{
    const QDate today = Clock::today();
    return date.isValid() && date <= today && date >= today.addYears(-kOldestYears);
}

// The date a value's text gives in the forms learnt; nothing when they disagree.
std::optional<QDate> dateOf(const QString& text, const QStringList& forms)
{
    const auto parts = dateParts(text);
    if (!parts) {
        return std::nullopt;
    }
    std::optional<QDate> found;
    for (const QString& form : forms) {
        const QDate date = dateInForm(*parts, form);
        if (!date.isValid()) {
            continue;
        }
        if (found && *found != date) {
            return std::nullopt;
        }
        found = date;
    }
    if (found && !plausible(*found)) {
        return std::nullopt;
    }
    return found;
}

LearntPlace placeOf(const Layout& layout, const PageWords& page, const Run& value)
{
    LearntPlace place;
    const QRect box = layout.box(value);
    const QSizeF size(std::max(1, page.size.width()), std::max(1, page.size.height()));
    place.place = QRectF(box.x() / size.width(), box.y() / size.height(),
                         box.width() / size.width(), box.height() / size.height());
    place.words = static_cast<int>(value.count);
    if (const std::optional<Run> label = layout.labelOf(value)) {
        const QRect labelBox = layout.box(*label);
        const double height = std::max(1, labelBox.height());
        place.label = layout.key(*label);
        place.offset =
            QPointF((box.left() - labelBox.left()) / height, (box.top() - labelBox.top()) / height);
    }
    return place;
}

// The value where `place` says, and the label it was found by.
struct Found {
    Run value;
    std::optional<Run> label;
};

std::optional<Found> findAt(const Layout& layout, const PageWords& page, const LearntPlace& place)
{
    const auto count = static_cast<std::size_t>(std::clamp(place.words, 1, kMostValueWords));
    if (!place.label.isEmpty()) {
        const auto labelWords = static_cast<std::size_t>(place.label.count(QLatin1Char(' ')) + 1);
        std::optional<Found> found;
        layout.eachRun(labelWords, [&](const Run& run) {
            if (found || run.count != labelWords || layout.key(run) != place.label) {
                return;
            }
            const QRect labelBox = layout.box(run);
            const double height = std::max(1, labelBox.height());
            const QPointF at(labelBox.left() + place.offset.x() * height,
                             labelBox.top() + place.offset.y() * height);
            if (const auto value = layout.runNear(at, kNearLabel * height, count)) {
                found = Found{.value = *value, .label = run};
            }
        });
        if (found) {
            return found;
        }
    }
    const QPointF at(place.place.x() * page.size.width(), place.place.y() * page.size.height());
    if (const auto value = layout.runNear(at, kNearPlace * page.size.width(), count)) {
        return Found{.value = *value, .label = std::nullopt};
    }
    return std::nullopt;
}

ProposalEvidence evidenceOf(const Layout& layout, const PageWords& page, const Found& found)
{
    return {.label = found.label ? layout.joined(*found.label, QStringLiteral(" ")) : QString(),
            .page = 0,
            .box = layout.box(found.value),
            .pageSize = page.size,
            .confidence = layout.confidence(found.value)};
}

QString issuerName(const PageWords& page)
{
    const Layout layout(page);
    for (std::size_t l = 0; l < layout.lines().size(); ++l) {
        const Run line{.line = l, .first = 0, .count = layout.lines()[l].size()};
        const QString text = layout.joined(line, QStringLiteral(" ")).simplified();
        if (hasLetter(text) && text.size() >= 3) {
            return text.left(200);
        }
    }
    return {};
}

QJsonObject placeJson(const LearntPlace& place)
{
    return {{QStringLiteral("etiqueta"), place.label},
            {QStringLiteral("dx"), place.offset.x()},
            {QStringLiteral("dy"), place.offset.y()},
            {QStringLiteral("x"), place.place.x()},
            {QStringLiteral("y"), place.place.y()},
            {QStringLiteral("ancho"), place.place.width()},
            {QStringLiteral("alto"), place.place.height()},
            {QStringLiteral("palabras"), place.words},
            {QStringLiteral("forma"), place.shape},
            {QStringLiteral("formas"), QJsonArray::fromStringList(place.forms)}};
}

std::optional<LearntPlace> placeFromJson(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject json = value.toObject();
    LearntPlace place;
    place.label = json.value(QStringLiteral("etiqueta")).toString();
    place.offset = QPointF(json.value(QStringLiteral("dx")).toDouble(),
                           json.value(QStringLiteral("dy")).toDouble());
    place.place = QRectF(json.value(QStringLiteral("x")).toDouble(),
                         json.value(QStringLiteral("y")).toDouble(),
                         json.value(QStringLiteral("ancho")).toDouble(),
                         json.value(QStringLiteral("alto")).toDouble());
    place.words = json.value(QStringLiteral("palabras")).toInt(1);
    place.shape = json.value(QStringLiteral("forma")).toString();
    for (const auto& form : json.value(QStringLiteral("formas")).toArray()) {
        if (dateForms().contains(form.toString())) {
            place.forms << form.toString();
        }
    }
    return place;
}

LearntIssuer issuerFromRow(const LearntIssuerRow& row)
{
    LearntIssuer issuer;
    issuer.id = row.id;
    issuer.name = row.nombre;
    issuer.documents = row.documentos;
    const QJsonObject marks = QJsonDocument::fromJson(row.huella.toUtf8()).object();
    for (const auto& mark : marks.value(QStringLiteral("marcas")).toArray()) {
        issuer.marks << mark.toString();
    }
    const QJsonObject fields = QJsonDocument::fromJson(row.campos.toUtf8()).object();
    issuer.numero = placeFromJson(fields.value(QStringLiteral("numero")));
    issuer.fecha = placeFromJson(fields.value(QStringLiteral("fecha")));
    if (const int pais = fields.value(QStringLiteral("pais")).toInt(); pais > 0) {
        issuer.pais = pais;
    }
    return issuer;
}

LearntIssuerRow rowOf(const LearntIssuer& issuer)
{
    QJsonObject fields;
    if (issuer.numero) {
        fields.insert(QStringLiteral("numero"), placeJson(*issuer.numero));
    }
    if (issuer.fecha) {
        fields.insert(QStringLiteral("fecha"), placeJson(*issuer.fecha));
    }
    if (issuer.pais) {
        fields.insert(QStringLiteral("pais"), *issuer.pais);
    }
    const QJsonObject marks{{QStringLiteral("marcas"), QJsonArray::fromStringList(issuer.marks)}};
    return {.id = issuer.id,
            .nombre = issuer.name,
            .huella = QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Compact)),
            .campos = QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)),
            .documentos = issuer.documents,
            .fecha = Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"))};
}

// Where the saved number stands: a labelled occurrence tells more than one standing alone.
std::optional<LearntPlace> numberPlace(const Layout& layout, const PageWords& page,
                                       const QString& saved)
{
    const QString number = comparable(saved);
    if (number.isEmpty()) {
        return std::nullopt;
    }
    std::optional<Run> best;
    bool bestLabelled = false;
    const QString shape = shapeOf(saved);
    layout.eachRun(kMostValueWords, [&](const Run& run) {
        // The saved number is right; the page may show a zero read as an O.
        const std::optional<QString> read = inShape(layout.joined(run, QString()), shape);
        if (!read || comparable(*read) != number) {
            return;
        }
        const bool labelled = layout.labelOf(run).has_value();
        if (!best || (labelled && !bestLabelled)) {
            best = run;
            bestLabelled = labelled;
        }
    });
    if (!best) {
        return std::nullopt;
    }
    LearntPlace place = placeOf(layout, page, *best);
    place.shape = shape;
    return place;
}

// Where the saved date stands, with the orders of its parts that give it.
std::optional<LearntPlace> datePlace(const Layout& layout, const PageWords& page,
                                     const QDate& saved)
{
    if (!saved.isValid()) {
        return std::nullopt;
    }
    std::optional<Run> best;
    QStringList bestForms;
    layout.eachRun(kMostValueWords, [&](const Run& run) {
        const auto parts = dateParts(layout.joined(run, QString()));
        if (best || !parts) {
            return;
        }
        QStringList forms;
        for (const QString& form : dateForms()) {
            if (dateInForm(*parts, form) == saved) {
                forms << form;
            }
        }
        if (!forms.isEmpty()) {
            best = run;
            bestForms = forms;
        }
    });
    if (!best) {
        return std::nullopt;
    }
    LearntPlace place = placeOf(layout, page, *best);
    place.forms = bestForms;
    return place;
}

bool samePlace(const LearntPlace& recorded, const LearntPlace& found)
{
    return recorded.label == found.label &&
           std::hypot(recorded.place.x() - found.place.x(), recorded.place.y() - found.place.y()) <
               kSamePlace;
}

// Whether the values stand where the issuer's record has them; true when nothing compares.
bool placesAgree(const LearntIssuer& known, const std::optional<LearntPlace>& numero,
                 const std::optional<LearntPlace>& fecha)
{
    if (known.numero && numero && !samePlace(*known.numero, *numero)) {
        return false;
    }
    return !(known.fecha && fecha && !samePlace(*known.fecha, *fecha));
}

} // namespace

IssuerMemory IssuerMemory::load(DBConn& db)
{
    try {
        return IssuerMemory(learntIssuers(db));
    } catch (const std::exception& e) {
        qCWarning(lcLearning).noquote()
            << QStringLiteral("No se pudo leer lo aprendido de los emisores: ") +
                   QString::fromUtf8(e.what());
        return {};
    }
}

const LearntIssuer* IssuerMemory::recognise(const PageWords& page) const
{
    if (issuers_.empty() || page.empty()) {
        return nullptr;
    }
    const QStringList marks = marksOf(page);
    const LearntIssuer* best = nullptr;
    double bestLikeness = kSameIssuer;
    for (const LearntIssuer& issuer : issuers_) {
        const double measured = likeness(issuer.marks, marks);
        if (measured >= bestLikeness) {
            bestLikeness = measured;
            best = &issuer;
        }
    }
    return best;
}

ReadingProposals IssuerMemory::apply(const PageWords& page, ReadingProposals proposals) const
{
    const LearntIssuer* issuer = recognise(page);
    if (issuer == nullptr) {
        return proposals;
    }
    const Layout layout(page);
    if (issuer->numero) {
        if (const auto found = findAt(layout, page, *issuer->numero)) {
            const std::optional<QString> value =
                inShape(layout.joined(found->value, QString()), issuer->numero->shape);
            if (value && hasDigit(*value) && layout.confidence(found->value) >= kFewestConfidence) {
                proposals.numero = *value;
                proposals.numeroEvidence = evidenceOf(layout, page, *found);
            }
        }
    }
    if (issuer->fecha && !issuer->fecha->forms.isEmpty()) {
        if (const auto found = findAt(layout, page, *issuer->fecha)) {
            const std::optional<QDate> date =
                dateOf(layout.joined(found->value, QString()), issuer->fecha->forms);
            if (date && layout.confidence(found->value) >= kFewestConfidence) {
                proposals.fecha = date;
                proposals.fechaEvidence = evidenceOf(layout, page, *found);
            }
        }
    }
    if (issuer->pais) {
        proposals.pais = issuer->pais;
        proposals.paisEvidence = ProposalEvidence{};
        proposals.paisEvidence.label = issuer->name;
        proposals.paisEvidence.pageSize = page.size;
    }
    return proposals;
}

std::optional<LearntIssuer> learnFrom(const PageWords& page, const SavedValues& saved,
                                      const LearntIssuer* known)
{
    const QStringList marks = marksOf(page, saved);
    if (marks.size() < kFewestShared) {
        return std::nullopt;
    }
    const Layout layout(page);
    const std::optional<LearntPlace> numero = numberPlace(layout, page, saved.numero);
    std::optional<LearntPlace> fecha = datePlace(layout, page, saved.fecha);
    // An issuer that prints its documents in another layout too gets a template for each: a
    // page that looks less like the one recorded and has its values elsewhere is another layout;
    // one that looks like it is a correction of what was recorded.
    if (known != nullptr && likeness(known->marks, marks) < kSameLayout &&
        !placesAgree(*known, numero, fecha)) {
        known = nullptr;
    }
    LearntIssuer issuer = known != nullptr ? *known : LearntIssuer{};
    if (known == nullptr) {
        issuer.name = issuerName(page);
        issuer.marks = marks;
    } else {
        // The words every page of the issuer shares tell it best; a page that shares too few
        // (misread) leaves them as they were.
        const QStringList shared = sharedMarks(known->marks, marks);
        if (shared.size() >= qsizetype{2} * kFewestShared) {
            issuer.marks = shared;
        }
    }
    if (numero) {
        issuer.numero = numero;
    }
    if (fecha) {
        // A date whose day and month could be either keeps the forms an earlier page narrowed
        // down to.
        if (issuer.fecha) {
            QStringList narrowed;
            for (const QString& form : fecha->forms) {
                if (issuer.fecha->forms.contains(form)) {
                    narrowed << form;
                }
            }
            if (!narrowed.isEmpty()) {
                fecha->forms = narrowed;
            }
        }
        issuer.fecha = fecha;
    }
    if (saved.pais > 0) {
        issuer.pais = saved.pais;
    }
    if (!issuer.numero && !issuer.fecha && !issuer.pais) {
        return std::nullopt;
    }
    ++issuer.documents;
    return issuer;
}

void rememberIssuer(DBConn& db, const PageWords& page, const SavedValues& saved)
{
    if (page.empty()) {
        return;
    }
    const IssuerMemory memory(learntIssuers(db));
    const std::optional<LearntIssuer> learnt = learnFrom(page, saved, memory.recognise(page));
    if (!learnt) {
        return;
    }
    LearntIssuerRow row = rowOf(*learnt);
    LearntIssuers(db).save(row);
}

std::vector<LearntIssuer> learntIssuers(DBConn& db)
{
    std::vector<LearntIssuer> issuers;
    for (const LearntIssuerRow& row : LearntIssuers(db).all()) {
        issuers.push_back(issuerFromRow(row));
    }
    return issuers;
}

bool forgetIssuer(DBConn& db, qint64 id)
{
    return LearntIssuers(db).forget(id);
}

} // namespace tramidoc
