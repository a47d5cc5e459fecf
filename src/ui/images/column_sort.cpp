/*
 * Compares a list column's texts by type and works out the sorted order of a whole column. Each
 * text becomes a SortKey, and keyBefore compares two keys; sortsBefore does this for a single
 * pair, while sortedOrder reads all keys once and sorts positions, leaving the texts where they
 * are.
 */
#include "ui/images/column_sort.h"

#include "common/formats.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tramidoc::ui {

namespace {

// A key read once, so that a sort reads each text once instead of at every comparison.
struct SortKey {
    bool readable = false;
    double value = 0;
    QString text;
};

SortKey sortKey(ColumnType type, const QString& text)
{
    SortKey key;
    switch (type) {
    case ColumnType::Text:
        key.text = text;
        key.readable = true;
        break;
    case ColumnType::Number: {
        // The reader drops every "," itself; "nan" would break the ordering, so it does not read.
        key.value = formats::parseNumber(text, &key.readable);
        key.readable = key.readable && !std::isnan(key.value);
        break;
    }
    case ColumnType::Date: {
        const QDate date = formats::parseShortDate(text);
        key.readable = date.isValid();
        key.value = key.readable ? static_cast<double>(date.toJulianDay()) : 0;
        break;
    }
    }
    return key;
}

bool keyBefore(ColumnType type, const SortKey& a, const SortKey& b)
{
    if (type == ColumnType::Text) {
        return QString::compare(a.text, b.text, Qt::CaseSensitive) < 0;
    }
    // Exactly one of them reads: a comes first only if b is the one that does. Two unreadable keys
    // come out equal and keep their order.
    if (a.readable != b.readable) {
        return b.readable;
    }
    return a.readable && a.value < b.value;
}

} // namespace

bool sortsBefore(ColumnType type, const QString& a, const QString& b)
{
    return keyBefore(type, sortKey(type, a), sortKey(type, b));
}

std::vector<int> sortedOrder(ColumnType type, const std::vector<QString>& keys, Qt::SortOrder order)
{
    std::vector<SortKey> read;
    read.reserve(keys.size());
    for (const QString& text : keys) {
        read.push_back(sortKey(type, text));
    }
    std::vector<int> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
    const auto at = [&read](int position) -> const SortKey& {
        return read[static_cast<size_t>(position)];
    };
    if (order == Qt::AscendingOrder) {
        std::stable_sort(positions.begin(), positions.end(),
                         [&](int a, int b) { return keyBefore(type, at(a), at(b)); });
    } else {
        // Swapping the arguments, rather than reversing the ascending result, keeps equal keys in
        // their former order: the numbers "2", "1", "2" give positions 0, 2, 1, where a reversal
        // would give 2, 0, 1.
        std::stable_sort(positions.begin(), positions.end(),
                         [&](int a, int b) { return keyBefore(type, at(b), at(a)); });
    }
    return positions;
}

} // namespace tramidoc::ui
