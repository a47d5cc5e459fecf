/*
 * Turns an image file, or the same bytes in memory, into pages handed one by one to a receiver.
 * The format comes from the first bytes; TIFF goes to its own codec, PDF is rendered through
 * Poppler, and JPEG, BMP and GIF share one path. On the PDF and shared paths one PixelBudget
 * covers the whole document, and every failure is raised as Error. Pages are delivered as they are
 * read, so a receiver may already hold some when a later one fails.
 */
#include "images/image_readers.h"

#include "common/error.h"
#include "images/binarization.h"
#include "images/bmp_reader.h"
#include "images/image_limits.h"
#include "images/tiff_codec.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <poppler-qt6.h>

#include <cmath>
#include <memory>

namespace tramidoc {

namespace {

constexpr qsizetype kHeaderBytes = 1024;

Error unrecognized(const QString& name)
{
    return Error(QStringLiteral("El archivo \"") + name +
                 QStringLiteral("\" no es una imagen de un formato conocido (TIFF, JPEG, BMP, "
                                "GIF o PDF)"));
}

Error damaged(const QString& name, const QString& detail)
{
    QString text = QStringLiteral("No se pudo leer la imagen \"") + name +
                   QStringLiteral("\": el archivo está dañado o incompleto");
    if (!detail.isEmpty()) {
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
    }
    return Error(text);
}

Error tooManyPages(const QString& name, int total)
{
    return Error(QStringLiteral("El archivo \"") + name + QStringLiteral("\" tiene ") +
                 QString::number(total) + QStringLiteral(" páginas; el máximo por documento es ") +
                 QString::number(kMaxPages));
}

// Metres to inches: 7874 dots per metre give 199.9996, which checkedResolution rounds to 200. A
// density over the limit raises Error.
int dpiOf(int dotsPerMeter, const QString& name)
{
    return checkedResolution(dotsPerMeter * 0.0254, name);
}

// The resolution is read first because normalizeRaster takes the image over. Depth and samples
// describe the normalized raster (1 bit, 8-bit gray, or 3 samples of 8 bits), while the
// compression is that of the source.
TPaginaImagen pageOf(QImage image, const QString& name, int sourceCompression)
{
    TPaginaImagen page;
    page.Params.DpiX = dpiOf(image.dotsPerMeterX(), name);
    page.Params.DpiY = dpiOf(image.dotsPerMeterY(), name);
    page.Img = normalizeRaster(std::move(image));
    const bool mono = page.Img.format() == QImage::Format_Mono;
    const bool gray = page.Img.format() == QImage::Format_Grayscale8;
    page.Params.BitsPerSample = mono ? 1 : 8;
    page.Params.SamplesPerPixel = mono || gray ? 1 : 3;
    page.Params.Compression = sourceCompression;
    return page;
}

// Charged from the header before decoding; after it when the reader cannot tell the size.
bool readCharged(QImageReader& reader, QImage& image, PixelBudget& budget, const QString& name,
                 int number)
{
    // For a JPEG that is to be rotated, this size may have its sides swapped against the decoded
    // image; the pixel count charged is the same.
    const QSize size = reader.size();
    if (size.isValid()) {
        budget.charge(size.width(), size.height(), name, number);
    }
    if (!reader.read(&image) || image.isNull()) {
        return false;
    }
    if (!size.isValid()) {
        budget.charge(image.width(), image.height(), name, number);
    }
    return true;
}

// JPEG, BMP and GIF through Qt's readers (BMP checked first); a GIF gives one page per frame.
void readWithQt(QIODevice& device, ImageFormat format, const QString& name,
                const PageReceiver& receiver)
{
    PixelBudget budget;
    if (format == ImageFormat::Bmp) {
        receiver(pageOf(readBmp(device, name, budget), name, compression::kNone), 1, 1);
        return;
    }
    QImageReader reader(&device, format == ImageFormat::Jpeg ? "jpeg" : "gif");
    // The caller has already settled the format by its signature, so Qt must use the handler named
    // above and not probe for another.
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    if (format == ImageFormat::Jpeg) {
        QImage image;
        if (!readCharged(reader, image, budget, name, 1)) {
            throw damaged(name, reader.errorString());
        }
        receiver(pageOf(std::move(image), name, compression::kJpeg), 1, 1);
        return;
    }
    // Qt answers 0 when it cannot count the images; one read is still tried, so that the failure
    // comes with the reader's own reason.
    const int total = std::max(1, reader.imageCount());
    if (total > kMaxPages) {
        throw tooManyPages(name, total);
    }
    int number = 0;
    while (number < total) {
        QImage image;
        if (!readCharged(reader, image, budget, name, number + 1)) {
            // Without a first frame there is nothing to keep, so the file is damaged. After one,
            // the loop just ends and the receiver gets fewer pages than the total it was told. A
            // frame over the budget is different: charge() throws and the whole read fails.
            if (number == 0) {
                throw damaged(name, reader.errorString());
            }
            break; // a truncated animation keeps the frames that were whole
        }
        ++number;
        receiver(pageOf(std::move(image), name, compression::kNone), number, total);
    }
}

// Drops Poppler's diagnostics. readPdf learns of failures from null results, not from this text.
void silencePoppler(const QString&, const QVariant&)
{
}

void readPdf(std::unique_ptr<Poppler::Document> document, const QString& name,
             const PageReceiver& receiver)
{
    if (!document) {
        throw damaged(name, {});
    }
    // Asked before the page count, so that a protected file gets the message about its password.
    if (document->isLocked()) {
        throw Error(QStringLiteral("El PDF \"") + name +
                    QStringLiteral("\" está protegido con contraseña y no se puede leer"));
    }
    const int total = document->numPages();
    if (total <= 0) {
        throw Error(QStringLiteral("El PDF \"") + name + QStringLiteral("\" no tiene páginas"));
    }
    // Checked before any page is rendered, so a PDF with too many pages hands none to the
    // receiver.
    if (total > kMaxPages) {
        throw tooManyPages(name, total);
    }
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    PixelBudget budget;
    for (int i = 0; i < total; ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) {
            throw damaged(name, {});
        }
        // Points are 1/72 inch: an A4 page of 595 x 842 points at 200 dpi rounds up to 1653 x
        // 2339, about 3.9 megapixels.
        const QSizeF points = page->pageSizeF();
        // In double first: a page can state any size, and only sane ones become integers.
        const double width = std::ceil(points.width() / 72.0 * kPdfDpi);
        const double height = std::ceil(points.height() / 72.0 * kPdfDpi);
        // One more than a page may hold. Sides that are larger, infinite or NaN become this value,
        // which keeps the cast to qint64 defined and makes charge() refuse the page, unless the
        // other side is zero.
        const double side = static_cast<double>(kMaxPagePixels) + 1;
        budget.charge(
            static_cast<qint64>(std::isfinite(width) ? std::clamp(width, 0.0, side) : side),
            static_cast<qint64>(std::isfinite(height) ? std::clamp(height, 0.0, side) : side), name,
            i + 1);
        // Gray, then the program's threshold: Poppler's own 1-bit output is broken here.
        QImage image = page->renderToImage(kPdfDpi, kPdfDpi);
        if (image.isNull()) {
            throw damaged(name, {});
        }
        TPaginaImagen result;
        result.Img = binarization::toGray(image);
        // Lets go of the rendered raster before the receiver runs, so it is not held along with
        // the gray page.
        image = QImage();
        result.Params.DpiX = kPdfDpi;
        result.Params.DpiY = kPdfDpi;
        result.Params.BitsPerSample = 8;
        result.Params.SamplesPerPixel = 1;
        result.Params.Compression = compression::kNone;
        receiver(std::move(result), i + 1, total);
    }
}

void prepareReaders()
{
    // A static initializer runs once per process, even when several threads arrive together, so
    // both readImages can call this freely.
    static const bool ready = [] {
        Poppler::setDebugErrorFunction(silencePoppler, QVariant());
        // Qt takes this limit in megabytes, hence the division. It applies to the whole process,
        // not just to these readers.
        QImageReader::setAllocationLimit(static_cast<int>(kMaxRasterBytes / (1024LL * 1024)));
        return true;
    }();
    (void)ready;
}

} // namespace

ImageFormat detectFormat(const QByteArray& header)
{
    // QByteArrayLiteral keeps the zero bytes inside the signatures; a plain C string would end at
    // the first one. The "+" forms are BigTIFF, in either byte order.
    if (header.startsWith(QByteArrayLiteral("II*\0")) ||
        header.startsWith(QByteArrayLiteral("MM\0*")) ||
        header.startsWith(QByteArrayLiteral("II+\0")) ||
        header.startsWith(QByteArrayLiteral("MM\0+"))) {
        return ImageFormat::Tiff;
    }
    if (header.startsWith(QByteArrayLiteral("\xFF\xD8\xFF"))) {
        return ImageFormat::Jpeg;
    }
    if (header.startsWith(QByteArrayLiteral("GIF87a")) ||
        header.startsWith(QByteArrayLiteral("GIF89a"))) {
        return ImageFormat::Gif;
    }
    // Two letters alone would match ordinary text, so the 14 bytes of a BMP file header must be
    // there too.
    if (header.startsWith(QByteArrayLiteral("BM")) && header.size() >= 14) {
        return ImageFormat::Bmp;
    }
    // PDF readers accept a few bytes of junk before the header; so do we.
    if (header.left(kHeaderBytes).contains(QByteArrayLiteral("%PDF-"))) {
        return ImageFormat::Pdf;
    }
    return ImageFormat::Unknown;
}

void readImages(const QString& file, const PageReceiver& receiver)
{
    prepareReaders();
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("No se pudo abrir archivo \"") + file + QStringLiteral("\": ") +
                    input.errorString());
    }
    // peek() leaves the position at the start, so readWithQt reads the file from its first byte.
    const ImageFormat format = detectFormat(input.peek(kHeaderBytes));
    switch (format) {
    case ImageFormat::Tiff:
        // The TIFF and PDF readers open the file again by its path, so this handle is closed
        // first.
        input.close();
        tiff::readFile(file, receiver);
        return;
    case ImageFormat::Pdf:
        input.close();
        readPdf(Poppler::Document::load(file), file, receiver);
        return;
    case ImageFormat::Jpeg:
    case ImageFormat::Bmp:
    case ImageFormat::Gif: readWithQt(input, format, file, receiver); return;
    case ImageFormat::Unknown: break;
    }
    throw unrecognized(file);
}

void readImages(const QByteArray& data, const QString& name, const PageReceiver& receiver)
{
    prepareReaders();
    const ImageFormat format = detectFormat(data.left(kHeaderBytes));
    switch (format) {
    case ImageFormat::Tiff: tiff::readBytes(data, name, receiver); return;
    case ImageFormat::Pdf: readPdf(Poppler::Document::loadFromData(data), name, receiver); return;
    case ImageFormat::Jpeg:
    case ImageFormat::Bmp:
    case ImageFormat::Gif: {
        // The buffer lives in this scope because readWithQt reads from it until the last page is
        // delivered.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        readWithQt(buffer, format, name, receiver);
        return;
    }
    case ImageFormat::Unknown: break;
    }
    throw unrecognized(name);
}

} // namespace tramidoc
