#pragma once

#include <QByteArray>

namespace tramidoc {

// What a GIF's blocks say before any pixel is decoded: its frames and the canvas they are drawn
// on (every frame is decoded at the canvas's size).
struct GifLayout {
    qint64 width = 0; // the logical screen, grown to hold every frame
    qint64 height = 0;
    int frames = 0;          // frames whose data is whole
    bool cutInFrame = false; // the file or the coded pixels end inside frame `frames` + 1
};

// Walks the blocks of `data` (a GIF) without decoding them.
GifLayout gifLayout(const QByteArray& data);

} // namespace tramidoc
