/*
 * Walks the blocks of a GIF without decoding any pixels, to learn how many frames are whole, how
 * far they reach and whether the data stops inside one. A single cursor moves forward through the
 * bytes, and has() must clear a read before byte() or word() makes it.
 */
#include "images/gif_layout.h"

#include <QtEndian>

#include <algorithm>

namespace tramidoc {

namespace {

constexpr qsizetype kScreenStart = 6;
constexpr qsizetype kScreenSize = 7;
constexpr qsizetype kImageDescriptorSize = 9;
constexpr char kExtension = 0x21;
constexpr char kImage = 0x2C;

// The top bit tells whether a table follows and the low three bits give its size: 0x80 gives 3 * 2
// = 6 bytes, 0xF7 gives 3 * 256 = 768.
qsizetype colorTableBytes(quint8 packed)
{
    return (packed & 0x80) != 0 ? 3 * (qsizetype{1} << ((packed & 0x07) + 1)) : 0;
}

class Blocks {
public:
    explicit Blocks(const QByteArray& data) : data_(data) {}

    [[nodiscard]] bool has(qsizetype bytes) const { return data_.size() - pos_ >= bytes; }
    quint8 byte() { return static_cast<quint8>(data_.at(pos_++)); }
    [[nodiscard]] quint16 word(qsizetype at) const
    {
        return qFromLittleEndian<quint16>(data_.constData() + pos_ + at);
    }
    // May pass the end of the data: has() then sees a negative remainder and answers false, which
    // ends the walk.
    void skip(qsizetype bytes) { pos_ += bytes; }

    // Skips a chain of data sub-blocks through its terminator; false when the data ends first.
    bool skipSubBlocks()
    {
        while (has(1)) {
            const quint8 size = byte();
            if (size == 0) {
                return true;
            }
            if (!has(size)) {
                return false;
            }
            skip(size);
        }
        return false;
    }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

} // namespace

GifLayout gifLayout(const QByteArray& data)
{
    GifLayout layout;
    Blocks blocks(data);
    blocks.skip(kScreenStart);
    if (!blocks.has(kScreenSize)) {
        return layout;
    }
    layout.width = blocks.word(0);
    layout.height = blocks.word(2);
    blocks.skip(4);
    const quint8 packed = blocks.byte();
    blocks.skip(2 + colorTableBytes(packed));
    while (blocks.has(1)) {
        const char kind = static_cast<char>(blocks.byte());
        if (kind == kExtension) {
            if (!blocks.has(1)) {
                break;
            }
            blocks.skip(1); // the label
            if (!blocks.skipSubBlocks()) {
                break;
            }
        } else if (kind == kImage) {
            if (!blocks.has(kImageDescriptorSize)) {
                layout.cutInFrame = true;
                break;
            }
            // A frame can reach outside the declared screen: one placed at 10 and 50 wide turns a
            // width of 40 into 60.
            layout.width = std::max<qint64>(layout.width, qint64{blocks.word(0)} + blocks.word(4));
            layout.height =
                std::max<qint64>(layout.height, qint64{blocks.word(2)} + blocks.word(6));
            blocks.skip(8);
            const quint8 imagePacked = blocks.byte();
            // When the table or the code size is cut, the cursor lands past the end,
            // skipSubBlocks() fails and the frame counts as cut.
            blocks.skip(colorTableBytes(imagePacked) + 1); // and the LZW code size
            if (!blocks.skipSubBlocks()) {
                layout.cutInFrame = true;
                break;
            }
            ++layout.frames;
        } else {
            break; // the trailer, or bytes no reader takes as a block
        }
    }
    return layout;
}

} // namespace tramidoc
