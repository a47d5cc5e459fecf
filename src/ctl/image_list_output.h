#pragma once

#include "catalogue/folder_contents.h"
#include "ctl/standard_output.h"

#include <QByteArray>
#include <QHash>

#include <functional>

namespace tramidoc::ctl {

// Writes a folder's image list to standard output as it is read: id, number, image number,
// date and country, tab-separated, a line per image, in UTF-8.
class ImageListOutput {
public:
    using CountryName = std::function<QString(int)>;

    explicit ImageListOutput(CountryName countryName);

    void write(const ImageListEntry& entry);

private:
    void stored(std::string_view text);

    CountryName countryName_;
    QHash<int, QByteArray> countries_; // each name looked up once
    StandardOutput out_;
};

} // namespace tramidoc::ctl
