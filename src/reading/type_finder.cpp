#include "reading/type_finder.h"

#include "reading/text_folding.h"
#include "reading/word_layout.h"
#include "reference/document_type_words.h"

#include <algorithm>
#include <vector>

namespace tramidoc {

namespace {

// Lines from the top of the text where a phrase followed by a number is still the title.
constexpr int kTitleLines = 4;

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
                                               .pageSize = page.size,
                                               .confidence = confidence}};
            }
        }
    }
    return found;
}

} // namespace tramidoc
