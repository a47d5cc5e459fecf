#pragma once

#include <QByteArray>

namespace tramidoc {

// What libjpeg finds in a JPEG's coded data. Qt's reader fills what a cut file lacks with gray
// and only logs it, and names a depth it cannot take in English as any other failure.
struct JpegCheck {
    // Unsupported: a sample depth other than 8 bits; UnsupportedProcess: lossless or
    // hierarchical coding.
    enum class Result { Whole, Cut, Unsupported, UnsupportedProcess, Broken };
    Result result = Result::Broken;
    int precision = 0; // bits per sample, as the frame header states them
};

// Decodes `data` (at an eighth of its size: every coded bit is still read) to see whether it is
// all there.
JpegCheck checkJpeg(const QByteArray& data);

} // namespace tramidoc
