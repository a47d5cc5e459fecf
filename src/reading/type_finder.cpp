#include "reading/type_finder.h"

#include "reading/text_folding.h"
#include "reading/word_layout.h"
#include "reference/document_type_words.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace tramidoc {

namespace {

// Lines from the top of the text where a phrase followed by a number is still the title.
constexpr int kTitleLines = 4;

struct TypePhrase {
    int codigo;
    QRegularExpression pattern;
    qsizetype length;
};

const std::vector<TypePhrase>& phrases()
{
    static const std::vector<TypePhrase> all = [] {
        std::vector<TypePhrase> built;
        for (const DocumentTypeWords& type : documentTypeWords()) {
            for (const QString& phrase : type.frases) {
                QString words = QRegularExpression::escape(foldedForMatching(phrase));
                // Specks read as marks between the words of a title.
                words.replace(QStringLiteral("\\ "), QStringLiteral("[\\s*.,:'\"`´“”‘’·•_\\-]+"));
                built.push_back({type.codigo,
                                 QRegularExpression(QStringLiteral("(?<![A-Z0-9])") + words +
                                                    QStringLiteral("(?![A-Z0-9])")),
                                 phrase.size()});
            }
        }
        return built;
    }();
    return all;
}

// A number label right after a phrase: the phrase names the document the number belongs to.
const QRegularExpression& numberAfter()
{
    static const QRegularExpression label(
        QStringLiteral("^[ \\t]*(?:N\\s?[°º®*]|NO\\.|NO:|NRO|NUMERO|NUMBER|#)"));
    return label;
}

// Whether a number label follows the phrase's words on their line.
bool numberFollows(const PageWords& page, const PhraseMatch& match)
{
    if (match.tailFrom >= 0) {
        return true;
    }
    const auto next = static_cast<std::size_t>(match.words.back()) + 1;
    if (next >= page.words.size()) {
        return false;
    }
    const ReadWord& last = page.words.at(static_cast<std::size_t>(match.words.back()));
    const ReadWord& word = page.words.at(next);
    const QString folded = foldedForMatching(word.text);
    return word.block == last.block && word.line == last.line &&
           (isNumberSign(folded) || wordCore(folded).startsWith(QStringLiteral("NUM")) ||
            wordCore(folded) == QStringLiteral("NR"));
}

// How many lines of the page start above `top`.
int linesAbove(const PageWords& page, int top)
{
    std::vector<std::pair<int, int>> seen;
    for (const ReadWord& word : page.words) {
        if (word.box.top() < top && !wordCore(word.text).isEmpty() &&
            std::ranges::find(seen, std::pair(word.block, word.line)) == seen.end()) {
            seen.emplace_back(word.block, word.line);
        }
    }
    return static_cast<int>(seen.size());
}

} // namespace

const std::vector<TypeName>& typeNames()
{
    static const std::vector<TypeName> all = [] {
        std::vector<TypeName> names;
        for (const DocumentTypeWords& type : documentTypeWords()) {
            for (const QString& phrase : type.frases) {
                names.push_back({type.codigo, foldedForMatching(phrase)});
            }
        }
        std::ranges::stable_sort(names, [](const TypeName& a, const TypeName& b) {
            return a.phrase.size() > b.phrase.size();
        });
        return names;
    }();
    return all;
}

std::optional<FoundType> findDocumentType(const PageWords& page)
{
    std::optional<FoundType> found;
    for (const TypeName& name : typeNames()) {
        for (const PhraseMatch& match : findPhrase(page, name.phrase)) {
            const QRect box = groupBox(page, match.words);
            // A reference to another document below the title: "según factura N° 12".
            if (numberFollows(page, match) && linesAbove(page, box.top()) >= kTitleLines) {
                continue;
            }
            // The highest on the page, the leftmost on one line; names come longest first.
            const QRect& best = found ? found->evidence.box : QRect();
            const bool higher =
                !found || (sameRow(box, best) ? box.left() < best.left() : box.top() < best.top());
            if (higher) {
                float confidence = 100;
                for (const int index : match.words) {
                    confidence = std::min(
                        confidence, page.words.at(static_cast<std::size_t>(index)).confidence);
                }
                found = FoundType{.codigo = name.codigo,
                                  .evidence = {.label = groupText(page, match.words),
                                               .page = 0,
                                               .box = box,
                                               .confidence = confidence}};
            }
        }
    }
    return found;
}

std::optional<int> findDocumentType(const QString& text)
{
    const QString folded = foldedForMatching(text);
    // The position where the kTitleLines-th non-empty line ends.
    qsizetype titleEnd = folded.size();
    int lines = 0;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (folded.at(i) == QLatin1Char('\n') && i > 0 && folded.at(i - 1) != QLatin1Char('\n') &&
            ++lines == kTitleLines) {
            titleEnd = i;
            break;
        }
    }
    std::optional<int> found;
    qsizetype foundAt = folded.size();
    qsizetype foundLength = 0;
    for (const TypePhrase& phrase : phrases()) {
        QRegularExpressionMatchIterator matches = phrase.pattern.globalMatch(folded);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qsizetype at = match.capturedStart();
            if (at > foundAt) {
                break;
            }
            const bool reference =
                at > titleEnd &&
                numberAfter().match(folded.mid(match.capturedEnd(), 12)).hasMatch();
            if (reference) {
                continue;
            }
            if (at < foundAt || phrase.length > foundLength) {
                found = phrase.codigo;
                foundLength = phrase.length;
            }
            break;
        }
    }
    return found;
}

bool namesType(const QString& foldedLine, int tipo)
{
    return std::ranges::any_of(phrases(), [&](const TypePhrase& phrase) {
        return phrase.codigo == tipo && phrase.pattern.match(foldedLine).hasMatch();
    });
}

bool namesOtherType(const QString& foldedLine, int tipo)
{
    return std::ranges::any_of(phrases(), [&](const TypePhrase& phrase) {
        return phrase.codigo != tipo && phrase.pattern.match(foldedLine).hasMatch();
    });
}

} // namespace tramidoc
