/*
 * Holds each page's raster either open as a QImage or packed as compressed bytes, and moves it
 * between the two. Setting or redrawing a raster also records its size and format, so later
 * questions about them need no decoding, while image() decodes a packed page again on each call
 * and stores nothing. Copies of a page share its words and gray reading copy through shared
 * pointers, and two process-wide atomics count decodes and the bytes of those reading copies.
 * Foreign images go through normalizeRaster before packing, since pack() leaves other formats
 * open.
 */
#include "raster/document_pages.h"

#include "raster/tiff_codec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <atomic>

namespace tramidoc {

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// Index 0 white, 1 black, whatever palette the source had: the darker entry is the ink.
QImage monoWithInkAtOne(QImage image)
{
    image = image.convertToFormat(QImage::Format_Mono);
    const QList<QRgb> table = image.colorTable();
    const int gray0 = !table.isEmpty() ? qGray(table[0]) : 255;
    const int gray1 = table.size() > 1 ? qGray(table[1]) : 255 - gray0;
    if (gray0 < gray1) {
        image.invertPixels();
    }
    // Inverting flips the bits but not the table, so the table is written afterwards to match the
    // new meaning of the bits.
    image.setColorTable({kWhite, kBlack});
    return image;
}

std::atomic<qint64> decodes{0};
std::atomic<qint64> readingBytes{0};

// Faint strokes keep their shape at this quality; a gray A4 page at 200 dpi takes 0.2-0.5 MB.
constexpr int kReadingQuality = 90;

// One of the four shapes, the only ones a page packs.
bool packable(const QImage& image)
{
    switch (image.format()) {
    // Group 4 stores bits and no palette, so a mono image with any other table would come back in
    // different colours.
    case QImage::Format_Mono: return image.colorTable() == QList<QRgb>{kWhite, kBlack};
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888: return true;
    default: return false;
    }
}

} // namespace

TPaginaImagen::TPaginaImagen(QImage image, PageParams params) : Params(params)
{
    setImage(std::move(image));
}

QImage TPaginaImagen::image() const
{
    // Null is the test, not empty: a packed strip of zero bytes still counts as packed.
    if (packed_.isNull()) {
        return open_;
    }
    ++decodes;
    // A bare Group 4 strip does not state its dimensions, so the recorded size has to go with it.
    return group4_ ? tiff::decodeGroup4(packed_, size_) : tiff::unpackRaster(packed_);
}

void TPaginaImagen::setImage(QImage image)
{
    words_.reset();
    reading_.reset();
    packed_.clear();
    group4_ = false;
    // Size and format are read before the move below takes the image away.
    size_ = image.size();
    format_ = image.format();
    open_ = std::move(image);
}

qint64 TPaginaImagen::heldBytes() const
{
    return packed_.isNull() ? open_.sizeInBytes() : packed_.size();
}

void TPaginaImagen::redraw(QImage image)
{
    const bool inPlace = image.size() == size_;
    // setImage() drops both, so they are held here across the call. Words are placed in page
    // pixels and would point at the wrong spots after a change of size.
    std::shared_ptr<const PageWords> words = inPlace ? words_ : nullptr;
    std::shared_ptr<const QByteArray> reading = inPlace ? reading_ : nullptr;
    setImage(std::move(image));
    words_ = std::move(words);
    reading_ = std::move(reading);
}

void TPaginaImagen::setWords(PageWords words)
{
    words_ = std::make_shared<const PageWords>(std::move(words));
}

void TPaginaImagen::keepReadingRaster(const QImage& gray)
{
    // Letting the old copy go first returns its bytes to the budget, unless another page still
    // shares it.
    reading_.reset();
    if (gray.isNull() || gray.size() != size_) {
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kReadingQuality);
    if (!writer.write(gray.convertToFormat(QImage::Format_Grayscale8))) {
        return;
    }
    const qint64 size = bytes.size();
    // The bytes are reserved before the check, so two threads cannot both fit into the same
    // remaining space. With 67,000,000 bytes held, a copy of 200,000 makes 67,200,000, over the
    // 67,108,864 allowed, and is given back.
    if (readingBytes.fetch_add(size) + size > kReadingRasterBudget) {
        readingBytes.fetch_sub(size);
        return;
    }
    // The deleter runs when the last page sharing the copy lets go, so a copy is counted once
    // however many pages hold it.
    reading_ = std::shared_ptr<const QByteArray>(
        new QByteArray(std::move(bytes)), [](const QByteArray* kept) {
            readingBytes.fetch_sub(kept->size());
            delete kept; // NOLINT(cppcoreguidelines-owning-memory)
        });
}

QImage TPaginaImagen::readingRaster() const
{
    if (!reading_) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(*reading_);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    QImage gray = reader.read();
    return gray.size() == size_ ? gray.convertToFormat(QImage::Format_Grayscale8) : QImage();
}

qint64 TPaginaImagen::readingRasterBytes()
{
    return readingBytes.load();
}

void TPaginaImagen::setGroup4(QByteArray strip, QSize size)
{
    words_.reset();
    reading_.reset();
    open_ = QImage();
    group4_ = true;
    // A null strip becomes an empty one that is not null; otherwise the page would count as open,
    // with no raster.
    packed_ = strip.isNull() ? QByteArray("", 0) : std::move(strip);
    size_ = size;
    format_ = QImage::Format_Mono;
}

void TPaginaImagen::pack()
{
    if (!packed_.isNull() || open_.isNull() || !packable(open_)) {
        return;
    }
    group4_ = open_.format() == QImage::Format_Mono;
    packed_ = group4_ ? tiff::encodeGroup4(open_) : tiff::packRaster(open_);
    open_ = QImage();
}

// The view borrows the page's own bytes, so it must not outlive the page or a call that replaces
// its raster.
QByteArrayView TPaginaImagen::group4() const
{
    return group4_ ? QByteArrayView(packed_) : QByteArrayView();
}

qint64 TPaginaImagen::decodeCount()
{
    return decodes.load();
}

int bitsPerPixel(const TPaginaImagen& page)
{
    switch (page.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_Grayscale16: return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32: return 24;
    // Packed pages have formats listed above, so this call returns an open raster and decodes
    // nothing.
    default: return page.image().depth();
    }
}

QImage normalizeRaster(QImage image)
{
    if (image.isNull()) {
        return image;
    }
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return monoWithInkAtOne(std::move(image));
    case QImage::Format_Grayscale8: return image;
    case QImage::Format_Grayscale16: return image.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_Indexed8:
        // A palette with any colour in it goes on to the alpha check below, because its entries
        // may be transparent.
        if (image.allGray()) {
            return image.convertToFormat(QImage::Format_Grayscale8);
        }
        break;
    case QImage::Format_RGB888: return image;
    default: break;
    }
    // A plain conversion would drop the alpha and bring out the colour stored beneath: a fully
    // transparent pixel holding 0,0,0 would turn black instead of paper white.
    if (image.hasAlphaChannel()) {
        QImage paper(image.size(), QImage::Format_RGB888);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
        painter.end();
        return paper;
    }
    return image.convertToFormat(QImage::Format_RGB888);
}

// A raster given to this empty page by setImage() stays open until pack() is called. The reference
// may dangle after the next add(), as the vector can reallocate.
TPaginaImagen& TPaginasImagen::add()
{
    pages_.emplace_back();
    return pages_.back();
}

TPaginaImagen& TPaginasImagen::add(TPaginaImagen page)
{
    page.pack();
    pages_.push_back(std::move(page));
    return pages_.back();
}

} // namespace tramidoc
