#include "reading/type_finder.h"

#include "reading/text_folding.h"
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

} // namespace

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
                foundAt = at;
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
