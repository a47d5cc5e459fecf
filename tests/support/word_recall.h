#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tramidoc::test {

// The share of `reference`'s words (as a multiset, each found once) that `read` holds; 1 when
// there is nothing to find.
inline double wordRecall(const QStringList& reference, const QStringList& read)
{
    QHash<QString, int> left;
    for (const QString& word : read) {
        ++left[word];
    }
    int found = 0;
    for (const QString& word : reference) {
        if (left.value(word) > 0) {
            --left[word];
            ++found;
        }
    }
    return reference.isEmpty() ? 1.0 : static_cast<double>(found) / reference.size();
}

} // namespace tramidoc::test
