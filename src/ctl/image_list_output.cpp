/*
 * Turns image list entries into tab-separated UTF-8 lines, with stored text checked for valid
 * encoding and country names taken from a cache that fills as new codes appear.
 */
#include "ctl/image_list_output.h"

#include "common/text_routines.h"

#include <QUtf8StringView>

namespace tramidoc::ctl {

ImageListOutput::ImageListOutput(CountryName countryName) : countryName_(std::move(countryName))
{
}

void ImageListOutput::stored(std::string_view text)
{
    // Valid bytes go out as they are, so the usual row needs no conversion through QString.
    if (QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8()) {
        out_.text(text);
    } else {
        // Bytes that are not UTF-8 are written as the replacement character, never raw.
        out_.text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
}

void ImageListOutput::write(const ImageListEntry& entry)
{
    out_.number(entry.id);
    out_.character('\t');
    stored(entry.numero);
    out_.character('\t');
    stored(entry.numero_img);
    out_.character('\t');
    out_.text(fecha_de_aaaammdd(entry.fecha, QStringLiteral("dd/mm/yyyy")));
    out_.character('\t');
    // An empty name is cached too: two rows with pais 5 call countryName_ once, even when it finds
    // nothing.
    auto country = countries_.constFind(entry.pais);
    if (country == countries_.constEnd()) {
        country = countries_.insert(entry.pais, countryName_ ? countryName_(entry.pais).toUtf8()
                                                             : QByteArray());
    }
    out_.text(std::string_view(country->constData(), static_cast<size_t>(country->size())));
    out_.endLine();
}

} // namespace tramidoc::ctl
