#pragma once

#include <QByteArray>
#include <QFileDevice>

namespace tramidoc {

// Writes all of `data` through the descriptor of `file` (open, unbuffered) and makes it reach
// the disk, where a full disk may only then be found; 0, or the system's error number. Qt's own
// buffered write may report a refused write as done, and loses the system's reason.
int writeWhole(QFileDevice& file, const QByteArray& data);

} // namespace tramidoc
