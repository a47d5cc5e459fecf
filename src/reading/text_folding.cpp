/*
 * Folds text one UTF-16 unit at a time, so "Número" becomes "NUMERO".
 */
#include "reading/text_folding.h"

namespace tramidoc {

QString foldedForMatching(const QString& text)
{
    QString folded(text.size(), QChar());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        // Compatibility forms stay whole: a ligature cut to its first letter would lose the
        // others.
        if (c.decompositionTag() == QChar::Canonical) {
            c = c.decomposition().at(0);
        }
        folded[i] = c.toUpper();
    }
    return folded;
}

} // namespace tramidoc
