#pragma once

#include <QByteArray>
#include <QString>

namespace tramidoc::ctl {

// Keeps the arguments as the system gave them: a file name need not be valid text, and the text
// Qt decodes from it no longer names the file.
void keepArgumentBytes(int argc, const char* const* argv);

// A file named on the command line, by the bytes it was given as; `shown` names it in messages.
struct LocalFile {
    QString shown;
    QByteArray path;

    // Whether Qt's file classes reach the file by its text.
    [[nodiscard]] bool reachableByText() const;
};

// The file an argument names; raises Error when nothing is there or it is no regular file.
LocalFile existingFile(const QString& argument);

// The whole content of `file`; raises Error when it cannot be read.
QByteArray readWhole(const LocalFile& file);

} // namespace tramidoc::ctl
