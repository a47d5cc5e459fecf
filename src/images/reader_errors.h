#pragma once

#include "common/error.h"

#include <QString>

namespace tramidoc {

// The errors the image readers share, each naming the file as the person knows it.
Error damagedImage(const QString& name, const QString& detail = {});
Error tooManyPages(const QString& name, int total);

} // namespace tramidoc
