#pragma once

#include <QImage>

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

// One page of a document: its raster and its parameters.
//
// Rasters come in four shapes only, so that every consumer handles the same few:
// Format_Mono with index 0 white and 1 black (the bits of a min-is-white TIFF row as they are),
// Format_Grayscale8, Format_RGB888 for colour, and the null image of an empty page.
struct TPaginaImagen {
    QImage Img;
    PageParams Params;
    BlankPage blank = BlankPage::No;
};

// The bits per pixel of the raster, as the black-and-white check reads them: 1, 8, 24...
int bitsPerPixel(const TPaginaImagen& page);

// Brings any QImage to one of the raster shapes above (transparency over white paper).
QImage normalizeRaster(QImage image);

// The pages of a document, in document order.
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
