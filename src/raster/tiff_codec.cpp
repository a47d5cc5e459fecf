#include "raster/tiff_codec.h"

#include "common/error.h"
#include "common/file_writing.h"
#include "raster/binarization.h"
#include "raster/image_limits.h"
#include "raster/reader_errors.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <tiffio.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace tramidoc::tiff {

namespace {

// A TIFF held in memory, for TIFFClientOpen: read-only over caller's bytes, or growing a buffer.
struct MemoryStream {
    const char* reading = nullptr;
    QByteArray* written = nullptr;
    qint64 size = 0;
    qint64 position = 0;
};

tmsize_t readStream(thandle_t h, void* destination, tmsize_t n)
{
    auto* f = static_cast<MemoryStream*>(h);
    const char* base = f->written ? f->written->constData() : f->reading;
    const qint64 available = std::max<qint64>(0, f->size - f->position);
    const qint64 howMany = std::min<qint64>(n, available);
    if (howMany > 0) {
        std::memcpy(destination, base + f->position, static_cast<std::size_t>(howMany));
    }
    f->position += howMany;
    return static_cast<tmsize_t>(howMany);
}

tmsize_t writeStream(thandle_t h, void* source, tmsize_t n)
{
    auto* f = static_cast<MemoryStream*>(h);
    if (!f->written) {
        return -1;
    }
    const qint64 end = f->position + n;
    if (end > f->written->size()) {
        f->written->resize(end);
    }
    std::memcpy(f->written->data() + f->position, source, static_cast<std::size_t>(n));
    f->position = end;
    f->size = std::max(f->size, end);
    return n;
}

toff_t seekStream(thandle_t h, toff_t offset, int whence)
{
    auto* f = static_cast<MemoryStream*>(h);
    qint64 target = static_cast<qint64>(offset);
    if (whence == SEEK_CUR) {
        target += f->position;
    } else if (whence == SEEK_END) {
        target += f->size;
    }
    if (target < 0) {
        return static_cast<toff_t>(-1);
    }
    if (f->written && target > f->written->size()) {
        f->written->resize(target, '\0');
        f->size = target;
    }
    f->position = target;
    return static_cast<toff_t>(target);
}

int closeStream(thandle_t)
{
    return 0;
}

toff_t streamSize(thandle_t h)
{
    return static_cast<toff_t>(static_cast<MemoryStream*>(h)->size);
}

int mapStream(thandle_t h, void** base, toff_t* size)
{
    auto* f = static_cast<MemoryStream*>(h);
    if (f->written) {
        return 0;
    }
    *base = const_cast<char*>(f->reading);
    *size = static_cast<toff_t>(f->size);
    return 1;
}

void unmapStream(thandle_t, void*, toff_t)
{
}

// Keeps libtiff's last error for the message, and whether the page being read lacks data;
// other warnings (unknown tags and the like) are dropped instead of going to standard error.
struct Diagnostic {
    QString lastError;
    bool decoding = false;
    // libtiff fills what a strip lacks and goes on, saying so only here.
    bool pageDamaged = false;
};

QString formatted(const char* format, va_list args)
{
    std::array<char, 512> text{};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(text.data(), text.size(), format, args);
#pragma GCC diagnostic pop
    return QString::fromUtf8(text.data());
}

int recordError(TIFF*, void* userData, const char* module, const char* format, va_list args)
{
    const QString text = formatted(format, args);
    auto* diagnostic = static_cast<Diagnostic*>(userData);
    diagnostic->lastError = module ? QString::fromUtf8(module) + QStringLiteral(": ") + text : text;
    // The decoders report a bad code and fill the rest of the page.
    if (diagnostic->decoding) {
        diagnostic->pageDamaged = true;
    }
    return 1;
}

int recordWarning(TIFF*, void* userData, const char*, const char* format, va_list args)
{
    const QString text = formatted(format, args);
    auto* diagnostic = static_cast<Diagnostic*>(userData);
    // An uncompressed strip shorter than its rows is read on into whatever bytes follow it; a
    // Group 3 or 4 strip that ends early is finished in white, a JPEG one in gray.
    if (text.startsWith(QStringLiteral("Bogus \"StripByteCounts\"")) ||
        (diagnostic->decoding && (text.startsWith(QStringLiteral("Premature ")) ||
                                  text.contains(QStringLiteral("premature end"))))) {
        diagnostic->pageDamaged = true;
    }
    return 1;
}

struct CloseTiff {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, CloseTiff>;

struct OpenOptions {
    explicit OpenOptions(Diagnostic& diagnostic) : options(TIFFOpenOptionsAlloc())
    {
        TIFFOpenOptionsSetErrorHandlerExtR(options, recordError, &diagnostic);
        TIFFOpenOptionsSetWarningHandlerExtR(options, recordWarning, &diagnostic);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxRasterBytes));
    }
    ~OpenOptions() { TIFFOpenOptionsFree(options); }
    Q_DISABLE_COPY_MOVE(OpenOptions)
    TIFFOpenOptions* options;
};

TiffPtr openStream(MemoryStream& stream, const char* mode, Diagnostic& diagnostic)
{
    OpenOptions options(diagnostic);
    return TiffPtr(TIFFClientOpenExt("memoria", mode, &stream, readStream, writeStream, seekStream,
                                     closeStream, streamSize, mapStream, unmapStream,
                                     options.options));
}

// A TIFF written into `out` through `stream`.
TiffPtr openWriter(QByteArray& out, MemoryStream& stream, Diagnostic& diagnostic)
{
    stream.written = &out;
    TiffPtr t = openStream(stream, "w", diagnostic);
    if (!t) {
        throw Error(QStringLiteral("No se pudo crear la imagen TIFF: ") + diagnostic.lastError);
    }
    return t;
}

// --- writing ----------------------------------------------------------------------------------

void writeResolution(TIFF* t, const PageParams& p)
{
    if (p.DpiX > 0 && p.DpiY > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(p.DpiX));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(p.DpiY));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
}

void writeCommonTags(TIFF* t, QSize size, int number, int total)
{
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(size.width()));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(size.height()));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(number),
                 static_cast<uint16_t>(total));
    // One strip per page: the whole page is one Group 4 run, as fax readers expect.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(size.height()));
}

// The rows packed without Qt's 32-bit line padding, as one strip.
QByteArray packedRows(const QImage& img, qsizetype rowBytes)
{
    QByteArray strip(rowBytes * img.height(), Qt::Uninitialized);
    for (int y = 0; y < img.height(); ++y) {
        std::memcpy(strip.data() + y * rowBytes, img.constScanLine(y),
                    static_cast<std::size_t>(rowBytes));
    }
    return strip;
}

void writeStrip(TIFF* t, const QByteArray& strip, Diagnostic& diagnostic)
{
    if (TIFFWriteEncodedStrip(t, 0, const_cast<char*>(strip.constData()), strip.size()) < 0 ||
        !TIFFWriteDirectory(t)) {
        throw Error(QStringLiteral("No se pudo escribir la imagen TIFF: ") + diagnostic.lastError);
    }
}

void setMonoTags(TIFF* t, QSize size, const PageParams& p, int number, int total)
{
    writeCommonTags(t, size, number, total);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    writeResolution(t, p);
}

// Runs `work` for 0 to count - 1 on every core; once all have stopped, raises the error of the
// lowest index, if any.
void forEachOnEveryCore(int count, const std::function<void(int)>& work)
{
    std::atomic<int> next{0};
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(count));
    const auto run = [&] {
        for (int i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                errors[static_cast<std::size_t>(i)] = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> others;
        for (int t = 1; t < std::min(QThread::idealThreadCount(), count); ++t) {
            others.emplace_back(run);
        }
        run();
    }
    for (const std::exception_ptr& error : errors) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
}

void checkNotEmpty(const TPaginaImagen& page, int number)
{
    if (page.isNull()) {
        throw Error(QStringLiteral("Pagina ") + QString::number(number) +
                    QStringLiteral(" - Imagen vacía"));
    }
}

QByteArray writeDocument(const TPaginasImagen& pages, bool keepDepth)
{
    if (pages.empty()) {
        throw Error(QStringLiteral("El documento no tiene páginas"));
    }
    checkDocumentLimits(pages);
    QByteArray out;
    MemoryStream stream;
    Diagnostic diagnostic;
    TiffPtr t = openWriter(out, stream, diagnostic);
    const int total = pages.count();
    for (int i = 0; i < total; ++i) {
        checkNotEmpty(pages.get_item(i), i + 1);
    }
    // Pages that become Group 4 and do not hold it yet are thresholded and encoded on every core
    // first; a page packed in Group 4 is copied as it is.
    std::vector<QByteArray> group4(static_cast<std::size_t>(total));
    forEachOnEveryCore(total, [&](int i) {
        const TPaginaImagen& page = pages.get_item(i);
        if (!page.group4().isNull()) {
            return;
        }
        if (page.format() == QImage::Format_Mono || !keepDepth) {
            const QImage normal = normalizeRaster(page.image());
            group4[static_cast<std::size_t>(i)] =
                encodeGroup4(binarization::toBlackAndWhite(normal, page.Params.DpiX));
        }
    });
    for (int i = 0; i < total; ++i) {
        const TPaginaImagen& page = pages.get_item(i);
        const QByteArrayView encoded = page.group4().isNull()
                                           ? QByteArrayView(group4[static_cast<std::size_t>(i)])
                                           : page.group4();
        if (!encoded.isNull()) {
            setMonoTags(t.get(), page.size(), page.Params, i, total);
            if (TIFFWriteRawStrip(t.get(), 0, const_cast<char*>(encoded.constData()),
                                  encoded.size()) != encoded.size() ||
                !TIFFWriteDirectory(t.get())) {
                throw Error(QStringLiteral("No se pudo escribir la imagen TIFF: ") +
                            diagnostic.lastError);
            }
            continue;
        }
        const QImage normal = normalizeRaster(page.image());
        const bool gray = normal.format() == QImage::Format_Grayscale8;
        writeCommonTags(t.get(), normal.size(), i, total);
        TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, gray ? 1 : 3);
        TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        int pageCompression = page.Params.Compression;
        if (pageCompression != compression::kNone && pageCompression != compression::kLzw &&
            pageCompression != compression::kDeflate && pageCompression != compression::kPackBits) {
            pageCompression = compression::kLzw;
        }
        TIFFSetField(t.get(), TIFFTAG_COMPRESSION, pageCompression);
        if (pageCompression == compression::kLzw || pageCompression == compression::kDeflate) {
            TIFFSetField(t.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        writeResolution(t.get(), page.Params);
        writeStrip(t.get(), packedRows(normal, qsizetype{normal.width()} * (gray ? 1 : 3)),
                   diagnostic);
    }
    t.reset();
    out.resize(stream.size);
    return out;
}

// --- reading ----------------------------------------------------------------------------------

[[noreturn]] void damaged(const QString& name, const Diagnostic& diagnostic)
{
    QString text = QStringLiteral("El archivo \"") + name +
                   QStringLiteral("\" no es una imagen TIFF válida o está dañado");
    if (!diagnostic.lastError.isEmpty()) {
        text += QStringLiteral(" (") + diagnostic.lastError + QStringLiteral(")");
    }
    throw Error(text);
}

int toDpi(float value, uint16_t unit, const QString& name)
{
    // "No unit" is what many tools write for dots per inch: read it as inches.
    const double perInch = unit == RESUNIT_CENTIMETER ? static_cast<double>(value) * 2.54 : value;
    return checkedResolution(perInch, name);
}

[[noreturn]] void unsupported(const QString& name, int number, uint16_t bits, uint16_t samples)
{
    throw unsupportedImage(name, number,
                           QString::number(bits) + QStringLiteral(" bits por muestra, ") +
                               QString::number(samples) + QStringLiteral(" muestras por punto"));
}

QImage readRaster(TIFF* t, uint32_t width, uint32_t height, const QString& name, int number,
                  const Diagnostic& diagnostic)
{
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint16_t photometric = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) {
        photometric = bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    }
    const bool grayscale =
        photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    const bool byLines = !TIFFIsTiled(t) && samples == 1 && grayscale &&
                         orientation == ORIENTATION_TOPLEFT && (bits == 1 || bits == 8);

    if (byLines) {
        // Bilevel and 8-bit gray strips decode straight into the raster: no RGBA detour.
        QImage img(static_cast<int>(width), static_cast<int>(height),
                   bits == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8);
        if (img.isNull()) {
            damaged(name, diagnostic);
        }
        if (bits == 1) {
            img.setColorTable(photometric == PHOTOMETRIC_MINISWHITE
                                  ? QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}
                                  : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
        }
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(t, img.scanLine(static_cast<int>(y)), y, 0) < 0) {
                throw damagedPage(name, number);
            }
        }
        if (bits == 8 && photometric == PHOTOMETRIC_MINISWHITE) {
            img.invertPixels();
        }
        return normalizeRaster(std::move(img));
    }
    if (!TIFFIsTiled(t) && samples == 3 && bits == 8 && photometric == PHOTOMETRIC_RGB &&
        planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT) {
        // Colour strips too: libtiff's RGBA path costs more than decoding them.
        QImage img(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
        if (img.isNull()) {
            damaged(name, diagnostic);
        }
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(t, img.scanLine(static_cast<int>(y)), y, 0) < 0) {
                throw damagedPage(name, number);
            }
        }
        return img;
    }

    std::array<char, 1024> refusal{};
    if (TIFFRGBAImageOK(t, refusal.data()) == 0) {
        unsupported(name, number, bits, samples);
    }
    QImage rgba(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        damaged(name, diagnostic);
    }
    // libtiff's packed ABGR words are the bytes R, G, B, A in memory: Qt's RGBA8888.
    if (!TIFFReadRGBAImageOriented(t, width, height, reinterpret_cast<uint32_t*>(rgba.bits()),
                                   ORIENTATION_TOPLEFT, 1)) {
        throw damagedPage(name, number);
    }
    uint16_t extras = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extras, &extraTypes);
    if (extras == 0) {
        rgba.reinterpretAsFormat(QImage::Format_RGBX8888);
    }
    if (grayscale) {
        if (bits == 1) {
            return normalizeRaster(
                rgba.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly));
        }
        return rgba.convertToFormat(QImage::Format_Grayscale8);
    }
    return normalizeRaster(std::move(rgba));
}

// Whether Group 4 data ends with its end-of-facsimile-block mark (two EOL codes, 000000000001
// twice) and then at most the zero bits that fill its last byte.
bool endsWithEofb(const QByteArray& strip)
{
    if (strip.size() < 4) {
        return false;
    }
    uint32_t last = 0;
    for (qsizetype i = strip.size() - 4; i < strip.size(); ++i) {
        last = (last << 8U) | static_cast<uint8_t>(strip[i]);
    }
    if (last == 0) {
        return false;
    }
    const int padding = std::countr_zero(last);
    constexpr uint32_t kEofb = 0x001001;
    return padding <= 7 && ((last >> static_cast<unsigned>(padding)) & 0xFFFFFFU) == kEofb;
}

// Whether the page is written the way a page keeps its Group 4 data (one strip, min-is-white,
// default options).
bool keptAsGroup4(TIFF* t)
{
    uint16_t compressionTag = COMPRESSION_NONE;
    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t photometric = 0;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint32_t options = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compressionTag);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    return compressionTag == COMPRESSION_CCITTFAX4 && bits == 1 && samples == 1 &&
           TIFFIsTiled(t) == 0 && TIFFNumberOfStrips(t) == 1 &&
           TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) == 1 &&
           photometric == PHOTOMETRIC_MINISWHITE && fillOrder == FILLORDER_MSB2LSB &&
           orientation == ORIENTATION_TOPLEFT &&
           (TIFFGetField(t, TIFFTAG_GROUP4OPTIONS, &options) != 1 || options == 0);
}

// Such a page's Group 4 strip as it is: it is kept packed and decoded only when used. Null for
// another page.
QByteArray group4Strip(TIFF* t, const QString& name, int number)
{
    if (!keptAsGroup4(t)) {
        return {};
    }
    const uint64_t size = TIFFRawStripSize64(t, 0);
    if (size == 0 || size > static_cast<uint64_t>(kMaxRasterBytes)) {
        throw damagedPage(name, number);
    }
    QByteArray strip(static_cast<qsizetype>(size), Qt::Uninitialized);
    // A strip that the file does not hold whole is a file cut short.
    if (TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(size)) !=
        static_cast<tmsize_t>(size)) {
        throw damagedPage(name, number);
    }
    // Without its end-of-block mark the data may stop short: decoded at once, as any page.
    return endsWithEofb(strip) ? strip : QByteArray();
}

// Moves to the next directory; false after the last. A chain that names a next directory that
// cannot be read is a file cut short, not its end.
bool nextDirectory(TIFF* t, const QString& name, int pagesRead)
{
    if (TIFFLastDirectory(t) != 0) {
        return false;
    }
    if (TIFFReadDirectory(t) == 0) {
        throw damagedPage(name, pagesRead + 1);
    }
    return true;
}

// A handle of its own on the file or bytes being read, with the diagnostic it reports to.
class OpenTiff {
public:
    // A file when `data` is null, else the bytes.
    OpenTiff(const QString& file, const QByteArray* data)
        : diagnostic_(std::make_unique<Diagnostic>())
    {
        if (data == nullptr) {
            OpenOptions options(*diagnostic_);
            tiff_.reset(TIFFOpenExt(QFile::encodeName(file).constData(), "rm", options.options));
            return;
        }
        stream_ = std::make_unique<MemoryStream>();
        stream_->reading = data->constData();
        stream_->size = data->size();
        tiff_ = openStream(*stream_, "r", *diagnostic_);
    }

    [[nodiscard]] TIFF* get() const { return tiff_.get(); }
    [[nodiscard]] Diagnostic& diagnostic() const { return *diagnostic_; }

private:
    std::unique_ptr<Diagnostic> diagnostic_;
    std::unique_ptr<MemoryStream> stream_;
    TiffPtr tiff_;
};

// The page of the directory `t` is on, its size charged already.
TPaginaImagen decodePage(TIFF* t, uint32_t width, uint32_t height, const QString& name, int number,
                         Diagnostic& diagnostic)
{
    TPaginaImagen page;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t tiffCompression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &tiffCompression);
    float xres = 0;
    float yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) &&
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres)) {
        page.Params.DpiX = toDpi(xres, unit, name);
        page.Params.DpiY = toDpi(yres, unit, name);
    }
    page.Params.BitsPerSample = bits;
    page.Params.SamplesPerPixel = samples;
    page.Params.Compression = tiffCompression;
    diagnostic.decoding = true;
    if (QByteArray strip = group4Strip(t, name, number); !strip.isNull()) {
        page.setGroup4(std::move(strip), QSize(static_cast<int>(width), static_cast<int>(height)));
    } else {
        page.setImage(readRaster(t, width, height, name, number, diagnostic));
    }
    diagnostic.decoding = false;
    if (diagnostic.pageDamaged) {
        throw damagedPage(name, number);
    }
    return page;
}

// Walks the directories of `t`, charging each page before `take` gets its number, size and
// directory; thumbnails are skipped.
void eachPage(TIFF* t, const QString& name, Diagnostic& diagnostic,
              const std::function<void(int number, int total, uint32_t width, uint32_t height,
                                       toff_t directory)>& take)
{
    const tdir_t total = TIFFNumberOfDirectories(t);
    if (total > kMaxPages) {
        throw Error(QStringLiteral("El archivo \"") + name + QStringLiteral("\" tiene ") +
                    QString::number(total) +
                    QStringLiteral(" páginas; el máximo por documento es ") +
                    QString::number(kMaxPages));
    }
    PixelBudget budget;
    int number = 0;
    do {
        uint32_t subfileType = 0;
        TIFFGetFieldDefaulted(t, TIFFTAG_SUBFILETYPE, &subfileType);
        if ((subfileType & FILETYPE_REDUCEDIMAGE) != 0) {
            diagnostic.pageDamaged = false;
            continue; // a thumbnail, not a page
        }
        uint32_t width = 0;
        uint32_t height = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
        if (width == 0 || height == 0) {
            damaged(name, diagnostic);
        }
        // Before decoding: a few bytes of Group 4 can claim gigapixels.
        budget.charge(width, height, name, number + 1);
        ++number;
        take(number, static_cast<int>(total), width, height, TIFFCurrentDirOffset(t));
    } while (nextDirectory(t, name, number));
    if (number == 0) {
        damaged(name, diagnostic);
    }
}

void readEveryPage(const OpenTiff& open, const QString& name, const PageReceiver& receiver)
{
    TIFF* t = open.get();
    Diagnostic& diagnostic = open.diagnostic();
    eachPage(t, name, diagnostic,
             [&](int number, int total, uint32_t width, uint32_t height, toff_t) {
                 TPaginaImagen page = decodePage(t, width, height, name, number, diagnostic);
                 receiver(std::move(page), number, total);
                 diagnostic.pageDamaged = false;
             });
}

// Each page's decoder opens the file or bytes once more and goes to the page's directory.
void handEveryPage(const OpenTiff& open, const QString& file, const QByteArray* data,
                   const QString& name, const DecoderReceiver& receiver)
{
    const std::optional<QByteArray> bytes = data ? std::optional<QByteArray>(*data) : std::nullopt;
    eachPage(open.get(), name, open.diagnostic(),
             [&](int number, int total, uint32_t width, uint32_t height, toff_t directory) {
                 // A stored Group 4 page is copied, not decoded: taken here, in order, rather
                 // than by a decoder that opens the file again and walks to its directory.
                 if (keptAsGroup4(open.get())) {
                     TPaginaImagen page =
                         decodePage(open.get(), width, height, name, number, open.diagnostic());
                     open.diagnostic().pageDamaged = false;
                     receiver([page] { return page; }, number, total);
                     return;
                 }
                 receiver(
                     [file, bytes, name, number, width, height, directory] {
                         const OpenTiff again(file, bytes ? &*bytes : nullptr);
                         if (again.get() == nullptr) {
                             damaged(name, again.diagnostic());
                         }
                         // What the first directory said is not this page's.
                         again.diagnostic().pageDamaged = false;
                         if (TIFFSetSubDirectory(again.get(), directory) == 0) {
                             throw damagedPage(name, number);
                         }
                         return decodePage(again.get(), width, height, name, number,
                                           again.diagnostic());
                     },
                     number, total);
             });
}

// A one-page TIFF over `file`, for decoding a packed page; null when libtiff refuses it.
QImage readPacked(const QByteArray& file)
{
    MemoryStream stream;
    stream.reading = file.constData();
    stream.size = file.size();
    Diagnostic diagnostic;
    TiffPtr t = openStream(stream, "r", diagnostic);
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 1;
    if (!t || !TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &height)) {
        return {};
    }
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (samples != 3) {
        // Damaged data decodes into a page finished in white: none is better than a wrong one.
        diagnostic.decoding = true;
        try {
            QImage image = readRaster(t.get(), width, height, {}, 1, diagnostic);
            return diagnostic.pageDamaged ? QImage() : image;
        } catch (const Error&) {
            return {};
        }
    }
    // Colour as packed here: contiguous 8-bit RGB rows, read straight into the raster.
    QImage rgb(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
    for (uint32_t y = 0; !rgb.isNull() && y < height; ++y) {
        if (TIFFReadScanline(t.get(), rgb.scanLine(static_cast<int>(y)), y, 0) < 0) {
            return {};
        }
    }
    return rgb;
}

} // namespace

QByteArray encodeGroup4(const QImage& mono)
{
    QByteArray file;
    MemoryStream stream;
    Diagnostic diagnostic;
    TiffPtr t = openWriter(file, stream, diagnostic);
    setMonoTags(t.get(), mono.size(), {}, 0, 1);
    const QByteArray rows = packedRows(mono, (mono.width() + 7) / 8);
    const uint64_t* offsets = nullptr;
    const uint64_t* counts = nullptr;
    if (TIFFWriteEncodedStrip(t.get(), 0, const_cast<char*>(rows.constData()), rows.size()) < 0 ||
        TIFFGetField(t.get(), TIFFTAG_STRIPOFFSETS, &offsets) != 1 ||
        TIFFGetField(t.get(), TIFFTAG_STRIPBYTECOUNTS, &counts) != 1 || !offsets || !counts) {
        throw Error(QStringLiteral("No se pudo escribir la imagen TIFF: ") + diagnostic.lastError);
    }
    const auto offset = static_cast<qsizetype>(offsets[0]);
    const auto count = static_cast<qsizetype>(counts[0]);
    t.reset();
    return file.mid(offset, count);
}

QImage decodeGroup4(QByteArrayView strip, QSize size)
{
    QByteArray file;
    {
        MemoryStream stream;
        Diagnostic diagnostic;
        TiffPtr t = openWriter(file, stream, diagnostic);
        setMonoTags(t.get(), size, {}, 0, 1);
        if (TIFFWriteRawStrip(t.get(), 0, const_cast<char*>(strip.constData()), strip.size()) !=
                strip.size() ||
            !TIFFWriteDirectory(t.get())) {
            return {};
        }
        t.reset();
        file.resize(stream.size);
    }
    return readPacked(file);
}

QByteArray packRaster(const QImage& image)
{
    const bool gray = image.format() == QImage::Format_Grayscale8;
    QByteArray file;
    MemoryStream stream;
    Diagnostic diagnostic;
    TiffPtr t = openWriter(file, stream, diagnostic);
    writeCommonTags(t.get(), image.size(), 0, 1);
    TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, gray ? 1 : 3);
    TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    // Zstandard at its fastest level, over the row differences: on A4 pages at 200 dpi it packs a
    // rendered gray page in a quarter of Deflate's bytes and decodes scans in about half the time
    // (bench/bench_page_packing.cpp). Deflate where libtiff lacks it.
    const bool zstd = TIFFIsCODECConfigured(COMPRESSION_ZSTD) != 0;
    TIFFSetField(t.get(), TIFFTAG_COMPRESSION, zstd ? COMPRESSION_ZSTD : COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t.get(), zstd ? TIFFTAG_ZSTD_LEVEL : TIFFTAG_ZIPQUALITY, 1);
    writeStrip(t.get(), packedRows(image, qsizetype{image.width()} * (gray ? 1 : 3)), diagnostic);
    t.reset();
    file.resize(stream.size);
    return file;
}

QImage unpackRaster(const QByteArray& file)
{
    return readPacked(file);
}

QByteArray writeGroup4(const TPaginasImagen& pages)
{
    return writeDocument(pages, false);
}

void writePreservingDepth(const TPaginasImagen& pages, const QString& file)
{
    const QByteArray data = writeDocument(pages, true);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw Error(QStringLiteral("No se pudo escribir el archivo \"") + file +
                    QStringLiteral("\": ") + out.errorString());
    }
    // Not through Qt's buffer, which hides a refused write and then puts an empty file in place.
    if (const int code = writeWhole(out, data); code != 0) {
        out.cancelWriting();
        throw Error(QStringLiteral("No se pudo escribir el archivo \"") + file +
                    QStringLiteral("\": ") + qt_error_string(code));
    }
    if (!out.commit()) {
        throw Error(QStringLiteral("No se pudo escribir el archivo \"") + file +
                    QStringLiteral("\": ") + out.errorString());
    }
}

void readFile(const QString& file, const PageReceiver& receiver)
{
    const OpenTiff open(file, nullptr);
    if (open.get() == nullptr) {
        damaged(file, open.diagnostic());
    }
    readEveryPage(open, file, receiver);
}

void readBytes(const QByteArray& data, const QString& name, const PageReceiver& receiver)
{
    const OpenTiff open(name, &data);
    if (open.get() == nullptr) {
        damaged(name, open.diagnostic());
    }
    readEveryPage(open, name, receiver);
}

void readFileByPage(const QString& file, const DecoderReceiver& receiver)
{
    const OpenTiff open(file, nullptr);
    if (open.get() == nullptr) {
        damaged(file, open.diagnostic());
    }
    handEveryPage(open, file, nullptr, file, receiver);
}

void readBytesByPage(const QByteArray& data, const QString& name, const DecoderReceiver& receiver)
{
    const OpenTiff open(name, &data);
    if (open.get() == nullptr) {
        damaged(name, open.diagnostic());
    }
    handEveryPage(open, {}, &data, name, receiver);
}

} // namespace tramidoc::tiff
