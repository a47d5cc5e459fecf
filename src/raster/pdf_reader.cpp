#include "raster/pdf_reader.h"

#include "common/error.h"
#include "raster/image_limits.h"
#include "raster/image_readers.h"
#include "raster/ordered_pool.h"
#include "raster/pdf_text_layer.h"
#include "raster/reader_errors.h"

#include <QFile>
#include <QThread>

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tramidoc {

namespace {

// Pages rendered ahead of the receiver per thread: enough to keep every thread busy while the
// receiver takes its turn, few enough that a long PDF never sits in memory in gray.
constexpr std::size_t kPagesAheadPerThread = 2;
// The pages in work at once take this much at most, whatever the cores and the pages' size, so
// that a PDF of A0 plans never takes more memory on a bigger machine; a page over it (at most
// kMaxPagePixels) is rendered alone.
constexpr qint64 kPagesInWorkBytes = qint64{512} * 1024 * 1024;
// What a page takes at most while it is rendered and prepared, per pixel: in gray its raster and
// Poppler's cover of it, a picture drawn over the whole page, and the preparation's own raster;
// straight to one bit the 8-bit cover, its alpha and the bits.
constexpr qint64 kGrayWorkBytesPerPixel = 4;
constexpr qint64 kMonoWorkBytesPerPixel = 3;
// Each rendering thread keeps what its biggest page took (freed page memory is kept for the next
// page, common/page_memory.h), besides its own document and glyphs: the threads are as many as
// this holds of the biggest page, two at least, and no more for a bigger machine.
constexpr qint64 kRenderingThreadsBytes = qint64{96} * 1024 * 1024;
constexpr int kFewestThreads = 2;
// Forms nest; a damaged file may nest them without end or in a cycle.
constexpr int kMaxFormDepth = 8;

// Opens the PDF once more: each rendering thread needs a document of its own, since Poppler's
// documents are not thread-safe. `rebuilt` is called when the file's cross-reference table had
// to be rebuilt from its objects.
using PdfOpener = std::function<std::unique_ptr<PDFDoc>(const std::function<void()>& rebuilt)>;

// Bytes at the end of a whole PDF where its end marker lies: writers may append a little after it.
constexpr qsizetype kTailBytes = 1024;

bool endsWhole(const QByteArray& tail)
{
    return tail.contains(QByteArrayLiteral("%%EOF"));
}

// Set on a rendering thread when Poppler could not allocate what a page draws (a picture, a
// pattern, a glyph): it goes on without that part, and the page it gives is not the page.
thread_local bool shortOfMemory = false;

// Poppler's messages are not the person's; only its failed allocations count.
void notePopplerError(ErrorCategory, Goffset, const char* message)
{
    const QByteArray text = QByteArray(message).toLower();
    if (text.contains("couldn't allocate") || text.contains("can't allocate") ||
        text.contains("unable to allocate") || text.contains("out of memory")) {
        shortOfMemory = true;
    }
}

// Poppler's process-wide parameters (fonts found through fontconfig), made once and kept.
void preparePoppler()
{
    static const GlobalParamsIniter params(notePopplerError);
    (void)params;
}

void deleteBitmap(void* bitmap)
{
    delete static_cast<SplashBitmap*>(bitmap);
}

// A page without raster images holds ink and paper only: a light stamp (40 % gray) is ink, a
// pale tint behind a heading is paper, and text is ink where it covers a quarter of a pixel.
constexpr int kInkBelow = 192;

// In double first: a page can state any size, and only sane ones become integers.
qint64 pixelsAlong(double points)
{
    const double pixels = std::ceil(points / 72.0 * kPdfDpi);
    const double side = static_cast<double>(kMaxPagePixels) + 1;
    return static_cast<qint64>(std::isfinite(pixels) ? std::clamp(pixels, 0.0, side) : side);
}

bool holdsRasterImage(Dict* resources, std::set<Ref>& seen, int depth);

bool holdsRasterImage(Object& xobject, std::set<Ref>& seen, int depth)
{
    if (!xobject.isStream()) {
        return false;
    }
    Dict* dict = xobject.streamGetDict();
    const Object subtype = dict->lookup("Subtype");
    if (subtype.isName("Image")) {
        // A stencil mask paints the fill colour through one bit: drawing, not a picture.
        const Object mask = dict->lookup("ImageMask");
        return !(mask.isBool() && mask.getBool());
    }
    if (!subtype.isName("Form") || depth >= kMaxFormDepth) {
        return false;
    }
    Object resources = dict->lookup("Resources");
    return resources.isDict() && holdsRasterImage(resources.getDict(), seen, depth + 1);
}

// Whether the page's resources name a picture (a scan, a photograph), directly or in a form it
// draws; inline images are left to the drawing, as they are small by the format's own rule.
bool holdsRasterImage(Dict* resources, std::set<Ref>& seen, int depth)
{
    if (!resources) {
        return false;
    }
    const Object xobjects = resources->lookup("XObject");
    if (!xobjects.isDict()) {
        return false;
    }
    Dict* dict = xobjects.getDict();
    for (int i = 0; i < dict->getLength(); ++i) {
        const Object& ref = dict->getValNF(i);
        if (ref.isRef() && !seen.insert(ref.getRef()).second) {
            continue;
        }
        Object xobject = dict->getVal(i);
        if (holdsRasterImage(xobject, seen, depth)) {
            return true;
        }
    }
    return false;
}

// One thread's document and its two renderers, made on first use and kept for its pages.
class PageRenderer {
public:
    explicit PageRenderer(std::unique_ptr<PDFDoc> document) : document_(std::move(document)) {}

    // Whether page `index` is rendered straight to one bit.
    bool rendersMono(int index, PreparedDepth depth)
    {
        Page* page = document_->getPage(index + 1);
        std::set<Ref> seen;
        return page && depth == PreparedDepth::BlackAndWhite &&
               !holdsRasterImage(page->getResourceDict(), seen, 0);
    }

    // A page short of memory anywhere, in Poppler or in the preparation, is refused: never a
    // page of one pixel or one without its picture.
    TPaginaImagen render(int index, const QString& name, const PagePreparer& prepare,
                         PreparedDepth depth)
    {
        try {
            return renderPrepared(index, name, prepare, depth);
        } catch (const std::bad_alloc&) {
            throw notEnoughMemory(index + 1);
        }
    }

    // A rendering at 1 dpi: Poppler builds some process-wide state lazily and unguarded on the
    // first one, which must not happen on two threads at once.
    void warmUp()
    {
        SplashOutputDev& device = gray();
        document_->displayPage(&device, 1, 1, 1, 0, false, true, false);
        delete device.takeBitmap();
    }

    PDFDoc& document() { return *document_; }

private:
    TPaginaImagen renderPrepared(int index, const QString& name, const PagePreparer& prepare,
                                 PreparedDepth depth)
    {
        if (!document_->getPage(index + 1)) {
            throw damagedImage(name);
        }
        const bool mono = rendersMono(index, depth);
        TPaginaImagen result;
        shortOfMemory = false;
        result.setImage(mono ? renderMono(index) : renderGray(index));
        if (shortOfMemory) {
            throw notEnoughMemory(index + 1);
        }
        if (result.isNull()) {
            throw damagedImage(name);
        }
        result.Params.DpiX = kPdfDpi;
        result.Params.DpiY = kPdfDpi;
        result.Params.BitsPerSample = mono ? 1 : 8;
        result.Params.SamplesPerPixel = 1;
        result.Params.Compression = compression::kNone;
        attachTextLayer(result, *document_, index, kPdfDpi);
        if (prepare) {
            prepare(result);
            // The preparation's rasters come back empty when they could not be allocated.
            if (result.isNull()) {
                throw notEnoughMemory(index + 1);
            }
        }
        return result;
    }

    // The page's bitmap, taken from the device so that no thread keeps a page between pages.
    // Poppler gives a bitmap of one pixel when the page's could not be allocated.
    static std::unique_ptr<SplashBitmap> taken(SplashOutputDev& device)
    {
        std::unique_ptr<SplashBitmap> bitmap(device.takeBitmap());
        if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0) {
            return {};
        }
        if (!bitmap->getDataPtr() || (bitmap->getWidth() == 1 && bitmap->getHeight() == 1)) {
            shortOfMemory = true;
            return {};
        }
        return bitmap;
    }

    // Anti-aliased straight to 8-bit gray over white paper: a quarter of a colour rendering's
    // memory. The raster is Poppler's own bitmap, freed with the image.
    QImage renderGray(int index)
    {
        SplashOutputDev& device = gray();
        document_->displayPage(&device, index + 1, kPdfDpi, kPdfDpi, 0, false, true, false);
        std::unique_ptr<SplashBitmap> bitmap = taken(device);
        if (!bitmap) {
            return {};
        }
        QImage image(bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(),
                     bitmap->getRowSize(), QImage::Format_Grayscale8, deleteBitmap, bitmap.get());
        if (!image.isNull()) {
            (void)bitmap.release();
        }
        return image;
    }

    // Anti-aliased text over a transparent page, each pixel then composed over white paper and
    // thresholded in one pass.
    QImage renderMono(int index)
    {
        SplashOutputDev& device = mono();
        document_->displayPage(&device, index + 1, kPdfDpi, kPdfDpi, 0, false, true, false);
        const std::unique_ptr<SplashBitmap> bitmap = taken(device);
        if (!bitmap || !bitmap->getAlphaPtr()) {
            return {};
        }
        const int width = bitmap->getWidth();
        QImage image(width, bitmap->getHeight(), QImage::Format_Mono);
        if (image.isNull()) {
            shortOfMemory = true;
            return image;
        }
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Over white a pixel of gray c and cover a is 255 - a (255 - c) / 255.
        constexpr int kInkOver = (255 - kInkBelow) * 255;
        const unsigned char* gray = bitmap->getDataPtr();
        const unsigned char* alpha = bitmap->getAlphaPtr();
        for (int y = 0; y < image.height(); ++y) {
            uchar* out = image.scanLine(y);
            for (int x = 0; x < width; x += 8) {
                const int end = std::min(8, width - x);
                unsigned bits = 0;
                for (int b = 0; b < end; ++b) {
                    const int darkness = alpha[x + b] * (255 - gray[x + b]);
                    bits |= (darkness > kInkOver ? 0x80U : 0U) >> b;
                }
                out[x / 8] = static_cast<uchar>(bits);
            }
            gray += bitmap->getRowSize();
            alpha += width;
        }
        return image;
    }

    SplashOutputDev& gray()
    {
        if (!gray_) {
            SplashColor paper{255, 255, 255, 255};
            // Rows padded to 32 bits, as a QImage over the bitmap needs them.
            gray_ = std::make_unique<SplashOutputDev>(splashModeMono8, 4, false, paper);
            gray_->setFontAntialias(true);
            gray_->setVectorAntialias(true);
            gray_->setFreeTypeHinting(false, false);
            gray_->startDoc(document_.get());
        }
        return *gray_;
    }

    SplashOutputDev& mono()
    {
        if (!mono_) {
            // No paper: the page keeps its cover, which the threshold composes itself.
            mono_ = std::make_unique<SplashOutputDev>(splashModeMono8, 4, false, nullptr);
            // Text keeps its anti-aliasing (it draws strokes truer, bench/bench_images.cpp);
            // drawing, mostly straight rules, is as legible without.
            mono_->setFontAntialias(true);
            mono_->setVectorAntialias(false);
            mono_->setFreeTypeHinting(false, false);
            mono_->startDoc(document_.get());
        }
        return *mono_;
    }

    std::unique_ptr<PDFDoc> document_;
    std::unique_ptr<SplashOutputDev> gray_;
    std::unique_ptr<SplashOutputDev> mono_;
};

// The document `open` gives, refused as the person would be told.
// A file without its end whose table had to be rebuilt was cut short: what Poppler rebuilt of
// it (often no page at all, or pages without their fonts and pictures) is not the document.
std::unique_ptr<PDFDoc> openChecked(const PdfOpener& open, const QString& name, bool whole)
{
    // Poppler keeps the callback and may rebuild the table again at any later fetch, after this
    // function returned: the flag lives as long as the document's copy of the callback.
    auto rebuiltFlag = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<PDFDoc> document = open([rebuiltFlag] { rebuiltFlag->store(true); });
    if (document && !document->isOk() && document->getErrorCode() == errEncrypted) {
        throw Error(QStringLiteral("El PDF \"") + name +
                    QStringLiteral("\" está protegido con contraseña y no se puede leer"));
    }
    if (!document || !document->isOk()) {
        throw damagedImage(name);
    }
    // The page count may be what rebuilds the table.
    const int total = document->getNumPages();
    if (rebuiltFlag->load() && (!whole || total <= 0)) {
        throw damagedImage(name);
    }
    return document;
}

void readPdf(const PdfOpener& open, bool whole, const QString& name, const PagePreparer& prepare,
             const PageReceiver& receiver, PreparedDepth depth)
{
    preparePoppler();
    auto first = std::make_unique<PageRenderer>(openChecked(open, name, whole));
    PDFDoc& document = first->document();
    const int total = document.getNumPages();
    if (total <= 0) {
        throw Error(QStringLiteral("El PDF \"") + name + QStringLiteral("\" no tiene páginas"));
    }
    if (total > kMaxPages) {
        throw tooManyPages(name, total);
    }
    PixelBudget budget;
    // Before any thread renders: the documents are not shared.
    std::vector<qint64> workBytes;
    workBytes.reserve(static_cast<std::size_t>(total));
    for (int i = 0; i < total; ++i) {
        Page* page = document.getPage(i + 1);
        if (!page) {
            throw damagedImage(name);
        }
        const bool turned = page->getRotate() % 180 != 0;
        const double width = turned ? page->getCropHeight() : page->getCropWidth();
        const double height = turned ? page->getCropWidth() : page->getCropHeight();
        budget.charge(pixelsAlong(width), pixelsAlong(height), name, i + 1);
        const qint64 perPixel =
            first->rendersMono(i, depth) ? kMonoWorkBytesPerPixel : kGrayWorkBytesPerPixel;
        workBytes.push_back(pixelsAlong(width) * pixelsAlong(height) * perPixel);
    }

    const qint64 biggest =
        std::max<qint64>(*std::max_element(workBytes.begin(), workBytes.end()), 1);
    const auto held = static_cast<int>(
        std::clamp<qint64>(kRenderingThreadsBytes / biggest, kFewestThreads, kMaxPages));
    const int threads = std::clamp(std::min(QThread::idealThreadCount(), held), 1, total);
    if (threads == 1) {
        for (int i = 0; i < total; ++i) {
            receiver(first->render(i, name, prepare, depth), i + 1, total);
        }
        return;
    }
    first->warmUp();
    // Every document is opened before any thread renders.
    std::vector<std::unique_ptr<PageRenderer>> renderers;
    renderers.push_back(std::move(first));
    while (static_cast<int>(renderers.size()) < threads) {
        std::unique_ptr<PDFDoc> another = open({});
        if (!another || !another->isOk()) {
            break; // the documents opened so far read every page anyway
        }
        renderers.push_back(std::make_unique<PageRenderer>(std::move(another)));
    }
    const int workers = static_cast<int>(renderers.size());
    OrderedPagePool pool(workers, renderers.size() * kPagesAheadPerThread, receiver,
                         kPagesInWorkBytes);
    for (int i = 0; i < total; ++i) {
        pool.push(
            [&renderers, i, &name, &prepare, depth](int worker) {
                return renderers[static_cast<std::size_t>(worker)]->render(i, name, prepare, depth);
            },
            i + 1, total, workBytes[static_cast<std::size_t>(i)]);
    }
    pool.finish();
}

} // namespace

void readPdfFile(const QString& file, const PagePreparer& prepare, const PageReceiver& receiver,
                 PreparedDepth depth)
{
    const std::string path = QFile::encodeName(file).toStdString();
    QFile input(file);
    QByteArray tail;
    if (input.open(QIODevice::ReadOnly)) {
        input.seek(std::max<qint64>(input.size() - kTailBytes, 0));
        tail = input.read(kTailBytes);
    }
    readPdf(
        [&](const std::function<void()>& rebuilt) {
            return std::make_unique<PDFDoc>(std::make_unique<GooString>(path), std::nullopt,
                                            std::nullopt, nullptr, rebuilt);
        },
        endsWhole(tail), file, prepare, receiver, depth);
}

void readPdfBytes(const QByteArray& data, const QString& name, const PagePreparer& prepare,
                  const PageReceiver& receiver, PreparedDepth depth)
{
    readPdf(
        [&](const std::function<void()>& rebuilt) {
            // The document owns the stream; the stream only points at `data`.
            return std::make_unique<PDFDoc>(
                new MemStream(data.constData(), 0, data.size(), Object(objNull)), std::nullopt,
                std::nullopt, nullptr, rebuilt);
        },
        endsWhole(data.right(kTailBytes)), name, prepare, receiver, depth);
}

} // namespace tramidoc
