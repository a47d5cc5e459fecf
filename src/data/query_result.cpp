/*
 * Packs the values of a result into one byte buffer and finds them again by position. Each append
 * adds one entry to both the ends and the null flags, row after row, so values must arrive in
 * column order with none skipped. While a live row is set, row 0 is answered from it and the
 * buffer is left alone.
 */
#include "data/query_result.h"

#include <cstring>

namespace tramidoc::sql {

std::optional<QString> Result::value(size_t row, size_t column) const
{
    if (live_ != nullptr && row == 0 && column < columns.size()) {
        if (columns[column].wholeNumber) {
            const auto whole = live_->integer(column);
            return whole ? std::optional<QString>(QString::number(*whole)) : std::nullopt;
        }
        const auto utf8 = live_->text(column);
        return utf8 ? std::optional<QString>(
                          QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size())))
                    : std::nullopt;
    }
    // With 3 columns, row 2 column 1 is index 7.
    const size_t index = row * columns.size() + column;
    // The column is checked first because one too large would land on a value of a later row. A
    // row past the end makes at() raise std::out_of_range.
    if (column >= columns.size() || nulls_.at(index)) {
        return std::nullopt;
    }
    if (columns[column].wholeNumber) {
        return QString::number(*integer(row, column));
    }
    const size_t begin = index == 0 ? 0 : ends_[index - 1];
    return QString::fromUtf8(text_.data() + begin, static_cast<qsizetype>(ends_[index] - begin));
}

std::optional<qint64> Result::integer(size_t row, size_t column) const
{
    if (live_ != nullptr && row == 0 && column < columns.size()) {
        return columns[column].wholeNumber ? live_->integer(column) : std::nullopt;
    }
    const size_t index = row * columns.size() + column;
    if (column >= columns.size() || nulls_.at(index) || !columns[column].wholeNumber) {
        return std::nullopt;
    }
    qint64 whole = 0;
    // Copied bytewise because an integer may start at any offset after a text, without the
    // alignment a qint64 needs.
    std::memcpy(&whole, text_.data() + ends_[index] - sizeof whole, sizeof whole);
    return whole;
}

std::optional<std::string_view> Result::text(size_t row, size_t column) const
{
    if (live_ != nullptr && row == 0 && column < columns.size()) {
        return columns[column].wholeNumber ? std::nullopt : live_->text(column);
    }
    const size_t index = row * columns.size() + column;
    if (column >= columns.size() || nulls_.at(index) || columns[column].wholeNumber) {
        return std::nullopt;
    }
    const size_t begin = index == 0 ? 0 : ends_[index - 1];
    // The view points into the buffer, which a later append may move.
    return std::string_view(text_.data() + begin, ends_[index] - begin);
}

void Result::clearRows()
{
    // The three are emptied together, as one index serves them all.
    text_.clear();
    ends_.clear();
    nulls_.clear();
}

void Result::appendValue(const char* text, size_t size)
{
    text_.append(text, size);
    ends_.push_back(text_.size());
    nulls_.push_back(false);
}

void Result::appendInteger(qint64 value)
{
    text_.append(reinterpret_cast<const char*>(&value), sizeof value);
    ends_.push_back(text_.size());
    nulls_.push_back(false);
}

void Result::appendNull()
{
    // Repeating the previous end gives NULL no bytes: "ab", NULL, "cde" have the ends 2, 2, 5, so
    // the third still starts at 2.
    ends_.push_back(text_.size());
    nulls_.push_back(true);
}

} // namespace tramidoc::sql
