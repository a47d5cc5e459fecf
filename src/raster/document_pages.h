#pragma once

#include "raster/page_words.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <memory>
#include <vector>

namespace tramidoc {

// TIFF compression codes as the page parameters keep them (the values of the TIFF tag).
namespace compression {
inline constexpr int kNone = 1;
inline constexpr int kCcittG3 = 3;
inline constexpr int kCcittG4 = 4;
inline constexpr int kLzw = 5;
inline constexpr int kJpeg = 7;
inline constexpr int kDeflate = 8;
inline constexpr int kPackBits = 32773;
} // namespace compression

// The input/output parameters of a page: what the reader or the scanner said about it.
struct PageParams {
    int DpiX = 0; // 0: the source gave no resolution
    int DpiY = 0;
    int BitsPerSample = 8;
    int SamplesPerPixel = 1;
    int Compression = compression::kNone;
};

// What the import rules found of a page's content: a page they found surely blank is proposed
// for removal until the document is saved; one the person took back is kept.
enum class BlankPage { No, Proposed, Kept };

// What the import rules found of a page's orientation: not looked at, upright as fed, turned
// upright by them, text whose way up they could not tell for sure, or no text to tell it by;
// or the way up the person chose by turning it, which the rules keep.
enum class PageOrientation { NotLooked, Upright, Turned, Unsure, NoText, Chosen };

// One page of a document: its raster and its parameters.
//
// Rasters come in four shapes only, so that every consumer handles the same few:
// Format_Mono with index 0 white and 1 black (the bits of a min-is-white TIFF row as they are),
// Format_Grayscale8, Format_RGB888 for colour, and the null image of an empty page.
//
// A page holds its raster open (as set) or packed: Group 4 for 1 bit, lossless Zstandard for
// gray and colour, so that a long document costs its compressed size. `image()` decodes a packed
// page every time it is asked; size and format are known without decoding.
class TPaginaImagen {
public:
    TPaginaImagen() = default;
    explicit TPaginaImagen(QImage image, PageParams params = {});

    // The raster, decoded when the page is packed.
    [[nodiscard]] QImage image() const;
    // Holds `image` open, until pack(); the page's words and reading copy go, as its pixels may
    // have moved.
    void setImage(QImage image);
    // The same page drawn again in place (a threshold, specks taken off): its words and reading
    // copy stay while the size does.
    void redraw(QImage image);
    // A Group 4 strip already encoded (min-is-white, one strip, `size` pixels): kept as it is.
    void setGroup4(QByteArray strip, QSize size);
    // Compresses an open raster of one of the four shapes; another format stays open.
    void pack();
    [[nodiscard]] bool isPacked() const { return !packed_.isNull(); }

    [[nodiscard]] bool isNull() const { return size_.isEmpty(); }
    [[nodiscard]] QSize size() const { return size_; }
    [[nodiscard]] int width() const { return size_.width(); }
    [[nodiscard]] int height() const { return size_.height(); }
    [[nodiscard]] QImage::Format format() const { return format_; }
    // The page's Group 4 strip when it is packed so; empty otherwise.
    [[nodiscard]] QByteArrayView group4() const;
    // The bytes the page holds now: its packed data, or its open raster.
    [[nodiscard]] qint64 heldBytes() const;

    // The words the page's source gave with it (a PDF's text layer), in its pixels; null for a
    // page whose text must be recognised. Copies of the page share them.
    [[nodiscard]] const PageWords* words() const { return words_.get(); }
    void setWords(PageWords words);
    void dropWords() { words_.reset(); }

    // A gray copy of the page as it was before its threshold, kept compressed for the reading
    // (faint print reads better in gray), within a budget for every page of the process: past
    // it a page keeps none and is read on its own pixels. Follows the page as its words do.
    void keepReadingRaster(const QImage& gray);
    // The kept copy, decoded; null when the page has none.
    [[nodiscard]] QImage readingRaster() const;
    [[nodiscard]] bool hasReadingRaster() const { return reading_ != nullptr; }
    void dropReadingRaster() { reading_.reset(); }
    // The bytes every kept copy of the process holds, and their most.
    static qint64 readingRasterBytes();
    static constexpr qint64 kReadingRasterBudget = qint64{64} * 1024 * 1024;

    // How many packed pages have been decoded in this process, for the tests of what decodes.
    static qint64 decodeCount();

    PageParams Params;
    BlankPage blank = BlankPage::No;
    PageOrientation orientation = PageOrientation::NotLooked;
    // Turned: the quarter turns clockwise the rules gave the page; Unsure: those its weak
    // evidence leans to.
    int clockwiseTurns = 0;

private:
    QImage open_;
    QByteArray packed_; // a Group 4 strip, or a one-page TIFF for gray and colour
    bool group4_ = false;
    QSize size_;
    QImage::Format format_ = QImage::Format_Invalid;
    std::shared_ptr<const PageWords> words_;
    std::shared_ptr<const QByteArray> reading_; // a gray JPEG
};

// The bits per pixel of the raster, as the black-and-white check reads them: 1, 8, 24...
int bitsPerPixel(const TPaginaImagen& page);

// Brings any QImage to one of the raster shapes above (transparency over white paper).
QImage normalizeRaster(QImage image);

// The pages of a document, in document order; a page is packed as it is added.
class TPaginasImagen {
public:
    TPaginaImagen& add();
    TPaginaImagen& add(TPaginaImagen page);
    TPaginaImagen& get_item(int i) { return pages_.at(static_cast<std::size_t>(i)); }
    [[nodiscard]] const TPaginaImagen& get_item(int i) const
    {
        return pages_.at(static_cast<std::size_t>(i));
    }
    void clear() { pages_.clear(); }
    void remove(int i) { pages_.erase(pages_.begin() + i); }
    [[nodiscard]] int count() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] bool empty() const { return pages_.empty(); }

    auto begin() { return pages_.begin(); }
    auto end() { return pages_.end(); }
    [[nodiscard]] auto begin() const { return pages_.begin(); }
    [[nodiscard]] auto end() const { return pages_.end(); }

private:
    std::vector<TPaginaImagen> pages_;
};

} // namespace tramidoc
