/*
 * Gathers output in a string and writes it to stdout at a line end once 64 KiB are reached, or on
 * destruction.
 */
#include "ctl/standard_output.h"

#include <charconv>
#include <cstdio>

namespace tramidoc::ctl {

namespace {

constexpr size_t kFlushBytes = size_t{64} * 1024;
// Digits and sign of any 64-bit number.
constexpr size_t kNumberBytes = 20;
// UTF-8 bytes one UTF-16 unit may take.
constexpr size_t kBytesPerUnit = 3;

} // namespace

StandardOutput::StandardOutput()
{
    // The spare 1024 bytes let the line that crosses the limit usually fit without a reallocation.
    buffer_.reserve(kFlushBytes + 1024);
}

StandardOutput::~StandardOutput()
{
    flush();
}

void StandardOutput::text(QStringView text)
{
    const size_t at = buffer_.size();
    // Grows for the worst case, encodes in place, then cuts the unused tail: "año" reserves 9
    // bytes and keeps 4.
    buffer_.resize(at + kBytesPerUnit * static_cast<size_t>(text.size()));
    char* end = utf8_.appendToBuffer(buffer_.data() + at, text);
    buffer_.resize(static_cast<size_t>(end - buffer_.data()));
}

void StandardOutput::number(qint64 value)
{
    const size_t at = buffer_.size();
    buffer_.resize(at + kNumberBytes);
    // The space always suffices, so the result's error code needs no check: -42 keeps 3 of the 20
    // bytes.
    char* end = std::to_chars(buffer_.data() + at, buffer_.data() + buffer_.size(), value).ptr;
    buffer_.resize(static_cast<size_t>(end - buffer_.data()));
}

void StandardOutput::endLine()
{
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushBytes) {
        flush();
    }
}

void StandardOutput::flush()
{
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    std::fflush(stdout);
    buffer_.clear();
}

} // namespace tramidoc::ctl
