/*
 * Recognises an image by its first bytes and passes it to the reader of that format, whether it
 * comes from a file or from memory. GIF and JPEG are decoded here through Qt, while BMP, TIFF and
 * PDF go to their own readers. Both `readImages` follow one path: set Qt's memory limit, detect
 * the format, then read. JPEG, BMP and GIF get a receiver with the preparation already wrapped in,
 * while TIFF and PDF take the preparation and the receiver separately. GIF and JPEG charge a pixel
 * budget from the stated sizes before decoding, and failures leave as exceptions.
 */
#include "raster/image_readers.h"

#include "common/error.h"
#include "raster/binarization.h"
#include "raster/bmp_reader.h"
#include "raster/gif_layout.h"
#include "raster/image_limits.h"
#include "raster/jpeg_check.h"
#include "raster/pdf_reader.h"
#include "raster/preparing_pipeline.h"
#include "raster/reader_errors.h"
#include "raster/tiff_codec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>
#include <memory>

namespace tramidoc {

namespace {

// Bytes looked at to tell the format; a PDF mark that starts later or runs past this point is not
// found.
constexpr qsizetype kHeaderBytes = 1024;

Error unrecognized(const QString& name)
{
    return Error(QStringLiteral("El archivo \"") + name +
                 QStringLiteral("\" no es una imagen de un formato conocido (TIFF, JPEG, BMP, "
                                "GIF o PDF)"));
}

// Qt keeps resolution in dots per metre and an inch is 0.0254 m: 7874 dots per metre gives
// 199.9996 dpi.
int dpiOf(int dotsPerMeter, const QString& name)
{
    return checkedResolution(dotsPerMeter * 0.0254, name);
}

TPaginaImagen pageOf(QImage image, const QString& name, int sourceCompression)
{
    TPaginaImagen page;
    // Both resolutions are read before the image is moved away below.
    page.Params.DpiX = dpiOf(image.dotsPerMeterX(), name);
    page.Params.DpiY = dpiOf(image.dotsPerMeterY(), name);
    page.setImage(normalizeRaster(std::move(image)));
    const bool mono = page.format() == QImage::Format_Mono;
    const bool gray = page.format() == QImage::Format_Grayscale8;
    // The depth comes from the normalized raster, not the source: mono gives 1 bit and 1 sample,
    // gray 8 and 1, anything else 8 and 3.
    page.Params.BitsPerSample = mono ? 1 : 8;
    page.Params.SamplesPerPixel = mono || gray ? 1 : 3;
    page.Params.Compression = sourceCompression;
    return page;
}

// Every frame of a GIF, each charged from the blocks before any is decoded: a few kilobytes can
// claim hundreds of frames on a huge canvas.
void readGif(QIODevice& device, const QString& name, const PageReceiver& receiver)
{
    const QByteArray data = device.readAll();
    const GifLayout layout = gifLayout(data);
    // A frame the data breaks off in counts as a page: two whole frames and a cut one make 3, the
    // number the error below names.
    const int total = layout.frames + (layout.cutInFrame ? 1 : 0);
    if (total > kMaxPages) {
        throw tooManyPages(name, total);
    }
    PixelBudget budget;
    for (int number = 1; number <= total; ++number) {
        budget.charge(layout.width, layout.height, name, number);
    }
    // Raised before the first frame is decoded, so the receiver gets no page of a cut GIF.
    if (layout.cutInFrame) {
        throw damagedPage(name, total);
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setDecideFormatFromContent(false);
    // With no frame found the loop still runs once, so the reader's failure is reported instead of
    // ending quietly without a page.
    for (int number = 1; number <= std::max(1, layout.frames); ++number) {
        QImage image;
        if (!reader.read(&image) || image.isNull()) {
            throw number == 1 ? damagedImage(name, reader.errorString())
                              : damagedPage(name, number);
        }
        receiver(pageOf(std::move(image), name, compression::kNone), number, std::max(1, total));
    }
}

// A JPEG's one page; its coded data is checked whole before Qt decodes it.
void readJpeg(QIODevice& device, const QString& name, const PageReceiver& receiver)
{
    const QByteArray data = device.readAll();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setDecideFormatFromContent(false);
    // Turns the picture as its EXIF orientation says; `size()` still gives the sides as stored.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Qt could not make sense of the header; libjpeg is asked why, so that an unsupported depth or
    // process gets its own message.
    if (!size.isValid()) {
        const JpegCheck check = checkJpeg(data);
        if (check.result == JpegCheck::Result::Unsupported) {
            throw unsupportedImage(
                name, 1, QString::number(check.precision) + QStringLiteral(" bits por muestra"));
        }
        if (check.result == JpegCheck::Result::UnsupportedProcess) {
            throw unsupportedImage(name, 1, QStringLiteral("JPEG sin pérdida o jerárquico"));
        }
        throw damagedImage(name, reader.errorString());
    }
    PixelBudget budget;
    // Charged ahead of `checkJpeg` too, since that check also decodes the whole image.
    budget.charge(size.width(), size.height(), name, 1);
    if (checkJpeg(data).result != JpegCheck::Result::Whole) {
        throw damagedPage(name, 1);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        throw damagedImage(name, reader.errorString());
    }
    receiver(pageOf(std::move(image), name, compression::kJpeg), 1, 1);
}

// JPEG, BMP and GIF, each through its reader.
void readOneFormat(QIODevice& device, ImageFormat format, const QString& name,
                   const PageReceiver& receiver)
{
    if (format == ImageFormat::Bmp) {
        PixelBudget budget;
        receiver(pageOf(readBmp(device, name, budget), name, compression::kNone), 1, 1);
    } else if (format == ImageFormat::Jpeg) {
        readJpeg(device, name, receiver);
    } else {
        // GIF is what remains: both callers pass just these three formats.
        readGif(device, name, receiver);
    }
}

// The readers that decode one page at a time prepare it just before handing it on.
PageReceiver prepared(const PageReceiver& receiver, const PagePreparer& prepare)
{
    // Calling an empty `std::function` would throw, so without a preparation the receiver goes
    // through as it is.
    if (!prepare) {
        return receiver;
    }
    // Holds references to the arguments of `readImages`, so the result must not outlive that call.
    return [&receiver, &prepare](TPaginaImagen page, int number, int total) {
        prepare(page);
        receiver(std::move(page), number, total);
    };
}

void prepareReaders()
{
    // A static's initializer runs once, even when several threads arrive together; the limit it
    // sets holds for the whole process.
    static const bool ready = [] {
        // Qt takes the limit in megabytes: 512 * 1024 * 1024 bytes becomes 512.
        QImageReader::setAllocationLimit(static_cast<int>(kMaxRasterBytes / (1024LL * 1024)));
        return true;
    }();
    (void)ready;
}

} // namespace

ImageFormat detectFormat(const QByteArray& header)
{
    // The literals keep their zero byte, so all four bytes are compared: byte order (II or MM),
    // then * for classic TIFF or + for BigTIFF.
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
    // Two letters alone prove little, so a whole 14-byte BMP file header must be there as well.
    if (header.startsWith(QByteArrayLiteral("BM")) && header.size() >= 14) {
        return ImageFormat::Bmp;
    }
    // PDF readers accept a few bytes of junk before the header; so do we.
    if (header.left(kHeaderBytes).contains(QByteArrayLiteral("%PDF-"))) {
        return ImageFormat::Pdf;
    }
    return ImageFormat::Unknown;
}

void readImages(const QString& file, const PageReceiver& receiver, const PagePreparer& prepare,
                PreparedDepth depth)
{
    prepareReaders();
    const PageReceiver preparedReceiver = prepared(receiver, prepare);
    const QFileInfo info(file);
    // Opening a FIFO would wait for a writer; a directory or a device holds no image.
    if (info.exists() && !info.isFile()) {
        throw notARegularFile(file);
    }
    // A missing file passes the test above and gets its message here.
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("No se pudo abrir archivo \"") + file + QStringLiteral("\": ") +
                    input.errorString());
    }
    // `peek` leaves the position at the start, where `readOneFormat` begins to read.
    const ImageFormat format = detectFormat(input.peek(kHeaderBytes));
    switch (format) {
    case ImageFormat::Tiff:
        input.close();
        // Takes the plain receiver beside `prepare`; with `preparedReceiver` a page could be
        // prepared twice.
        readPrepared(prepare, receiver,
                     [&](const DecoderReceiver& pages) { tiff::readFileByPage(file, pages); });
        return;
    case ImageFormat::Pdf:
        input.close();
        readPdfFile(file, prepare, receiver, depth);
        return;
    case ImageFormat::Jpeg:
    case ImageFormat::Bmp:
    case ImageFormat::Gif: readOneFormat(input, format, file, preparedReceiver); return;
    case ImageFormat::Unknown: break;
    }
    throw unrecognized(file);
}

void readImages(const QByteArray& data, const QString& name, const PageReceiver& receiver,
                const PagePreparer& prepare, PreparedDepth depth)
{
    prepareReaders();
    const PageReceiver preparedReceiver = prepared(receiver, prepare);
    const ImageFormat format = detectFormat(data.left(kHeaderBytes));
    switch (format) {
    case ImageFormat::Tiff:
        readPrepared(prepare, receiver, [&](const DecoderReceiver& pages) {
            tiff::readBytesByPage(data, name, pages);
        });
        return;
    case ImageFormat::Pdf: readPdfBytes(data, name, prepare, receiver, depth); return;
    case ImageFormat::Jpeg:
    case ImageFormat::Bmp:
    case ImageFormat::Gif: {
        // Shares the bytes with `data` rather than copying them; the braces keep the later case
        // label from jumping over this object's construction.
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        readOneFormat(buffer, format, name, preparedReceiver);
        return;
    }
    case ImageFormat::Unknown: break;
    }
    throw unrecognized(name);
}

} // namespace tramidoc
