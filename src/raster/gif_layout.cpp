/*
 * Walks a GIF block by block to learn its canvas, how many frames are whole and whether the data
 * stops inside one. A cursor moves over the caller's bytes through the screen header, the global
 * colour table and then extensions and images in file order. The sub-blocks of each image are
 * joined and their LZW codes followed just far enough to count pixels. The walk ends at the first
 * cut frame or unknown block, so the frame count covers the whole frames before that point.
 */
#include "raster/gif_layout.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

namespace tramidoc {

namespace {

constexpr qsizetype kScreenStart = 6;
constexpr qsizetype kScreenSize = 7;
// Counts what follows the separator byte, already read by then: four words of position and size,
// and one packed byte.
constexpr qsizetype kImageDescriptorSize = 9;
constexpr char kExtension = 0x21;
constexpr char kImage = 0x2C;

// The high bit says whether a table follows and the low three bits give its size: 0x87 gives 3 *
// 256 = 768 bytes, 0x80 gives 3 * 2 = 6, and 0x07 gives none.
qsizetype colorTableBytes(quint8 packed)
{
    return (packed & 0x80) != 0 ? 3 * (qsizetype{1} << ((packed & 0x07) + 1)) : 0;
}

// byte() and word() rely on the caller having asked has() first. skip() may run past the end; the
// remainder then turns negative and has() answers false. The data is held by reference and must
// outlive the cursor.
class Blocks {
public:
    explicit Blocks(const QByteArray& data) : data_(data) {}

    [[nodiscard]] bool has(qsizetype bytes) const { return data_.size() - pos_ >= bytes; }
    quint8 byte() { return static_cast<quint8>(data_.at(pos_++)); }
    // Reads at an offset from the cursor without moving it.
    [[nodiscard]] quint16 word(qsizetype at) const
    {
        return qFromLittleEndian<quint16>(data_.constData() + pos_ + at);
    }
    void skip(qsizetype bytes) { pos_ += bytes; }

    // Skips a chain of data sub-blocks through its terminator, appending their bytes to `joined`
    // when given; false when the data ends first.
    bool skipSubBlocks(QByteArray* joined = nullptr)
    {
        while (has(1)) {
            const quint8 size = byte();
            if (size == 0) {
                return true;
            }
            if (!has(size)) {
                return false;
            }
            if (joined != nullptr) {
                joined->append(data_.constData() + pos_, size);
            }
            skip(size);
        }
        return false;
    }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// Whether LZW data of `codeSize` (the byte before it) gives `pixels` pixels before its end code.
// Only the length of each table entry is kept: what the pixels are is Qt's to decode.
bool givesPixels(int codeSize, const QByteArray& coded, qint64 pixels)
{
    constexpr int kMaxCodeBits = 12;
    constexpr int kTableSize = 1 << kMaxCodeBits;
    // Codes start one bit wider than codeSize, so 11 is the largest that stays within 12 bits.
    if (codeSize < 1 || codeSize > kMaxCodeBits - 1) {
        return false;
    }
    // With codeSize 8, clear is 256, end is 257, the first free entry is 258 and codes start 9
    // bits wide.
    const int clear = 1 << codeSize;
    const int end = clear + 1;
    // A length of 1 is right for the single-pixel codes. Higher entries are written before they
    // can be read, because a code above `next` is refused.
    std::vector<qint64> lengths(kTableSize, 1);
    int next = end + 1;
    int bits = codeSize + 1;
    int previous = -1;
    qint64 given = 0;
    quint32 buffer = 0;
    int buffered = 0;
    for (const char byte : coded) {
        // Codes are packed from the low bit up. At most 11 bits are left over when a byte is
        // added, so 32 bits are plenty.
        buffer |= quint32{static_cast<quint8>(byte)} << buffered;
        buffered += 8;
        while (buffered >= bits) {
            const int code = static_cast<int>(buffer & ((1U << bits) - 1));
            buffer >>= bits;
            buffered -= bits;
            if (code == clear) {
                next = end + 1;
                bits = codeSize + 1;
                previous = -1;
                continue;
            }
            if (code == end) {
                return given >= pixels;
            }
            // The first code after a clear has no predecessor: it must be a single pixel and adds
            // no table entry.
            if (previous < 0) {
                if (code >= clear) {
                    return false;
                }
                given += 1;
            } else {
                if (code > next || (code == next && next >= kTableSize)) {
                    return false;
                }
                // A code equal to `next` names the entry being made now, the previous string plus
                // one pixel. With codeSize 2, the codes 1, 6, 7 give 1 + 2 + 3 = 6 pixels.
                const qint64 length = code == next ? lengths[previous] + 1 : lengths[code];
                given += length;
                if (next < kTableSize) {
                    lengths[next] = lengths[previous] + 1;
                    ++next;
                    // With codeSize 2, codes widen from 3 to 4 bits once `next` reaches 8. At 12
                    // bits the width stays, even with the table full.
                    if (next == (1 << bits) && bits < kMaxCodeBits) {
                        ++bits;
                    }
                }
            }
            previous = code;
            if (given >= pixels) {
                return true;
            }
        }
    }
    // The codes ran out without an end code; this holds just for a frame of zero pixels, as a
    // larger one would have returned in the loop.
    return given >= pixels;
}

} // namespace

GifLayout gifLayout(const QByteArray& data)
{
    GifLayout layout;
    Blocks blocks(data);
    blocks.skip(kScreenStart);
    // Data under 13 bytes gives the empty layout, with no frame marked as cut.
    if (!blocks.has(kScreenSize)) {
        return layout;
    }
    layout.width = blocks.word(0);
    layout.height = blocks.word(2);
    blocks.skip(4);
    const quint8 packed = blocks.byte();
    // Passes the last two bytes of the screen header and the global table, if there is one.
    blocks.skip(2 + colorTableBytes(packed));
    while (blocks.has(1)) {
        const char kind = static_cast<char>(blocks.byte());
        if (kind == kExtension) {
            if (!blocks.has(1)) {
                break;
            }
            blocks.skip(1); // the label
            // Data that ends within an extension stops the walk without setting cutInFrame, since
            // no frame has begun.
            if (!blocks.skipSubBlocks()) {
                break;
            }
        } else if (kind == kImage) {
            if (!blocks.has(kImageDescriptorSize)) {
                layout.cutInFrame = true;
                break;
            }
            const qint64 frameWidth = blocks.word(4);
            const qint64 frameHeight = blocks.word(6);
            // A frame may reach past the screen: at left 60 and 50 wide, on a screen of 100, it
            // grows the canvas to 110.
            layout.width = std::max<qint64>(layout.width, blocks.word(0) + frameWidth);
            layout.height = std::max<qint64>(layout.height, blocks.word(2) + frameHeight);
            blocks.skip(8);
            const quint8 imagePacked = blocks.byte();
            blocks.skip(colorTableBytes(imagePacked));
            if (!blocks.has(1)) {
                layout.cutInFrame = true;
                break;
            }
            const int codeSize = blocks.byte();
            QByteArray coded;
            // Qt keeps what the canvas held wherever the coded pixels run out.
            if (!blocks.skipSubBlocks(&coded) ||
                !givesPixels(codeSize, coded, frameWidth * frameHeight)) {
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
