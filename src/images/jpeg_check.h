#pragma once

#include <QByteArray>

namespace tramidoc {

// Whether a JPEG's coded data is all there. Qt's reader fills what a cut file lacks with gray and
// only logs it; libjpeg's own warnings tell.
bool jpegDataIsWhole(const QByteArray& data);

} // namespace tramidoc
