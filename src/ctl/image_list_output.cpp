#include "ctl/image_list_output.h"

#include <QUtf8StringView>

#include <array>
#include <charconv>
#include <cstdio>

namespace tramidoc::ctl {

namespace {

constexpr qsizetype kFlushBytes = qsizetype{64} * 1024;

} // namespace

ImageListOutput::ImageListOutput(CountryName countryName) : countryName_(std::move(countryName))
{
    buffer_.reserve(kFlushBytes + 1024);
}

ImageListOutput::~ImageListOutput()
{
    flush();
}

void ImageListOutput::append(std::string_view text)
{
    const QUtf8StringView utf8(text.data(), static_cast<qsizetype>(text.size()));
    if (utf8.isValidUtf8()) {
        buffer_.append(text.data(), static_cast<qsizetype>(text.size()));
    } else {
        // Bytes that are not UTF-8 are written as the replacement character, never raw.
        buffer_.append(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8());
    }
}

void ImageListOutput::write(const ImageListEntry& entry)
{
    std::array<char, 24> id{};
    const auto written = std::to_chars(id.data(), id.data() + id.size(), entry.id);
    buffer_.append(id.data(), written.ptr - id.data());
    buffer_.append('\t');
    append(entry.numero);
    buffer_.append('\t');
    append(entry.numero_img);
    buffer_.append('\t');
    buffer_.append(listedDate(entry.fecha).toLatin1());
    buffer_.append('\t');
    auto country = countries_.constFind(entry.pais);
    if (country == countries_.constEnd()) {
        country = countries_.insert(entry.pais, countryName_ ? countryName_(entry.pais).toUtf8()
                                                             : QByteArray());
    }
    buffer_.append(*country);
    buffer_.append('\n');
    if (buffer_.size() >= kFlushBytes) {
        flush();
    }
}

void ImageListOutput::flush()
{
    std::fwrite(buffer_.constData(), 1, static_cast<size_t>(buffer_.size()), stdout);
    std::fflush(stdout);
    buffer_.clear();
}

} // namespace tramidoc::ctl
