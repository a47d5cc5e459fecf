#include "images/pdf_reader.h"

#include "common/error.h"
#include "images/binarization.h"
#include "images/image_limits.h"
#include "images/image_readers.h"
#include "images/reader_errors.h"

#include <QThread>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tramidoc {

namespace {

// Pages rendered ahead of the receiver per thread: enough to keep every thread busy while the
// receiver takes its turn, few enough that a long PDF never sits in memory in gray.
constexpr int kPagesAheadPerThread = 2;

void setRenderHints(Poppler::Document& document)
{
    document.setRenderHint(Poppler::Document::Antialiasing, true);
    document.setRenderHint(Poppler::Document::TextAntialiasing, true);
}

// In double first: a page can state any size, and only sane ones become integers.
qint64 pixelsAlong(double points)
{
    const double pixels = std::ceil(points / 72.0 * kPdfDpi);
    const double side = static_cast<double>(kMaxPagePixels) + 1;
    return static_cast<qint64>(std::isfinite(pixels) ? std::clamp(pixels, 0.0, side) : side);
}

TPaginaImagen render(Poppler::Document& document, int index, const QString& name,
                     const PagePreparer& prepare)
{
    const std::unique_ptr<Poppler::Page> page = document.page(index);
    if (!page) {
        throw damagedImage(name);
    }
    // Gray, then the program's threshold: Poppler's own 1-bit output is broken here.
    QImage image = page->renderToImage(kPdfDpi, kPdfDpi);
    if (image.isNull()) {
        throw damagedImage(name);
    }
    TPaginaImagen result;
    result.setImage(binarization::toGray(image));
    image = QImage();
    result.Params.DpiX = kPdfDpi;
    result.Params.DpiY = kPdfDpi;
    result.Params.BitsPerSample = 8;
    result.Params.SamplesPerPixel = 1;
    result.Params.Compression = compression::kNone;
    if (prepare) {
        prepare(result);
    }
    return result;
}

// The pages rendered so far, waiting for the receiver in page order.
class RenderQueue {
public:
    RenderQueue(int total, int ahead) : slots_(static_cast<std::size_t>(total)), ahead_(ahead) {}

    // The next page for a rendering thread; nothing once every page is taken or reading stopped.
    std::optional<int> take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return stopped_ || next_ >= total() || next_ < given_ + ahead_; });
        if (stopped_ || next_ >= total()) {
            return std::nullopt;
        }
        return next_++;
    }

    void put(int index, TPaginaImagen page, std::exception_ptr error)
    {
        {
            const std::scoped_lock lock(mutex_);
            Slot& slot = slots_[static_cast<std::size_t>(index)];
            slot.page = std::move(page);
            slot.error = std::move(error);
            slot.done = true;
        }
        changed_.notify_all();
    }

    // Page `index`, once rendered; rethrows its rendering's error.
    TPaginaImagen give(int index)
    {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[static_cast<std::size_t>(index)];
        changed_.wait(lock, [&] { return slot.done; });
        if (slot.error) {
            std::rethrow_exception(slot.error);
        }
        TPaginaImagen page = std::move(slot.page);
        slot.page = {};
        ++given_;
        lock.unlock();
        changed_.notify_all();
        return page;
    }

    void stop()
    {
        {
            const std::scoped_lock lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    struct Slot {
        TPaginaImagen page;
        std::exception_ptr error;
        bool done = false;
    };

    [[nodiscard]] int total() const { return static_cast<int>(slots_.size()); }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    int ahead_;
    int next_ = 0;
    int given_ = 0;
    bool stopped_ = false;
};

// The rendering threads; stopped and joined however the reading ends.
class RenderThreads {
public:
    explicit RenderThreads(RenderQueue& queue) : queue_(queue) {}
    RenderThreads(const RenderThreads&) = delete;
    RenderThreads& operator=(const RenderThreads&) = delete;
    ~RenderThreads()
    {
        queue_.stop();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    void start(std::unique_ptr<Poppler::Document> document, const QString& name,
               const PagePreparer& prepare)
    {
        threads_.emplace_back([this, doc = std::move(document), &name, &prepare] {
            while (const std::optional<int> index = queue_.take()) {
                try {
                    queue_.put(*index, render(*doc, *index, name, prepare), nullptr);
                } catch (...) {
                    queue_.put(*index, {}, std::current_exception());
                }
            }
        });
    }

private:
    RenderQueue& queue_;
    std::vector<std::thread> threads_;
};

} // namespace

void readPdf(const PdfOpener& open, const QString& name, const PagePreparer& prepare,
             const PageReceiver& receiver)
{
    std::unique_ptr<Poppler::Document> document = open();
    if (!document) {
        throw damagedImage(name);
    }
    if (document->isLocked()) {
        throw Error(QStringLiteral("El PDF \"") + name +
                    QStringLiteral("\" está protegido con contraseña y no se puede leer"));
    }
    const int total = document->numPages();
    if (total <= 0) {
        throw Error(QStringLiteral("El PDF \"") + name + QStringLiteral("\" no tiene páginas"));
    }
    if (total > kMaxPages) {
        throw tooManyPages(name, total);
    }
    setRenderHints(*document);
    PixelBudget budget;
    for (int i = 0; i < total; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page) {
            throw damagedImage(name);
        }
        const QSizeF points = page->pageSizeF();
        budget.charge(pixelsAlong(points.width()), pixelsAlong(points.height()), name, i + 1);
    }

    const int threads = std::clamp(QThread::idealThreadCount(), 1, total);
    if (threads == 1) {
        for (int i = 0; i < total; ++i) {
            receiver(render(*document, i, name, prepare), i + 1, total);
        }
        return;
    }
    // Poppler builds some process-wide state lazily and unguarded on the first rendering; one
    // tiny rendering here builds it before two threads can race for it.
    if (const std::unique_ptr<Poppler::Page> first = document->page(0)) {
        (void)first->renderToImage(1, 1);
    }
    // Every document is opened before any thread renders.
    std::vector<std::unique_ptr<Poppler::Document>> documents;
    documents.push_back(std::move(document));
    while (static_cast<int>(documents.size()) < threads) {
        std::unique_ptr<Poppler::Document> another = open();
        if (!another) {
            break; // the documents opened so far read every page anyway
        }
        setRenderHints(*another);
        documents.push_back(std::move(another));
    }
    RenderQueue queue(total, threads * kPagesAheadPerThread);
    RenderThreads rendering(queue);
    for (std::unique_ptr<Poppler::Document>& each : documents) {
        rendering.start(std::move(each), name, prepare);
    }
    for (int i = 0; i < total; ++i) {
        receiver(queue.give(i), i + 1, total);
    }
}

} // namespace tramidoc
