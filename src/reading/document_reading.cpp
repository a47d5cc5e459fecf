#include "reading/document_reading.h"

#include "common/error.h"
#include "reading/page_reader.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace tramidoc {

namespace {

Q_LOGGING_CATEGORY(lcReading, "tramidoc.lectura")

// Each engine holds its language data (about 37 MB for "spa+eng"): past four the pages of a
// document come little sooner, and memory would grow with the cores.
constexpr int kMostWorkers = 4;
// A helper without work for this long ends, and frees its engine's language data.
constexpr std::chrono::seconds kIdleHelper{30};

// The pool that documents read one after another share; a reading that finds it busy (another
// document read at the same time elsewhere) reads with a pool of its own.
struct SharedPool {
    std::mutex mutex;
    std::unique_ptr<PageReadingPool> pool;
};

SharedPool& sharedPool()
{
    static SharedPool shared;
    static const bool released = [] {
        // Its engines go with the application, before Tesseract's own caches at exit.
        qAddPostRoutine([] {
            const std::scoped_lock lock(sharedPool().mutex);
            sharedPool().pool.reset();
        });
        return true;
    }();
    (void)released;
    return shared;
}

} // namespace

PageReadingPool::PageReadingPool(QString languages, int workers)
    : languages_(std::move(languages)),
      workers_(workers > 0 ? workers : std::clamp(QThread::idealThreadCount(), 1, kMostWorkers))
{
    // Missing data is told before any page; the engines load it only for a page that has no
    // words of its own, so that a digital PDF is read without it.
    PageReader::checkLanguages(languages_);
    // Any stop the engines are asked about is the whole reading's.
    pageStopped_ = [this] { return halted_.load() || (stopped_ && stopped_()); };
}

PageReadingPool::~PageReadingPool()
{
    {
        const std::scoped_lock lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool PageReadingPool::canTake() const
{
    return active_ && !halted_ && nextTaken_ < static_cast<int>(read_.size()) &&
           !(failed_ && nextTaken_ > *failed_);
}

void PageReadingPool::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!changed_.wait_for(lock, kIdleHelper, [this] { return quit_ || canTake(); })) {
            idle_.push_back(std::this_thread::get_id());
            return;
        }
        if (quit_) {
            return;
        }
        const int index = nextTaken_++;
        ++busy_;
        lock.unlock();
        readPage(index);
        lock.lock();
        --busy_;
        changed_.notify_all();
    }
}

void PageReadingPool::readPage(int index)
{
    Page page;
    try {
        const TPaginaImagen& source = pages_->get_item(index);
        page.words = source.words() != nullptr
                         ? Stoppable<PageWords>(*source.words())
                         : threadReader(languages_).readWords(source, pageStopped_);
    } catch (...) {
        page.error = std::current_exception();
    }
    page.done = true;
    {
        const std::scoped_lock lock(mutex_);
        if (page.error && (!failed_ || index < *failed_)) {
            failed_ = index;
        }
        if (!page.error && !page.words) {
            halted_ = true;
        }
        // A page cut short by a stop may give what it read: the reading is a stop all the same.
        if (halted_ && !page.error) {
            page.words = stop();
        }
        read_.at(static_cast<std::size_t>(index)) = std::move(page);
    }
    changed_.notify_all();
}

void PageReadingPool::endDocument()
{
    std::unique_lock lock(mutex_);
    halted_ = true;
    active_ = false;
    changed_.wait(lock, [this] { return busy_ == 0; });
    pages_ = nullptr;
    stopped_ = {};
}

Stoppable<DocumentWords> PageReadingPool::read(const TPaginasImagen& pages,
                                               const PageRead& pageRead,
                                               const std::function<bool()>& stopped)
{
    const int count = pages.count();
    if (count == 0) {
        return DocumentWords();
    }
    {
        const std::scoped_lock lock(mutex_);
        pages_ = &pages;
        stopped_ = stopped;
        read_.assign(static_cast<std::size_t>(count), Page{});
        // The first page is the caller's: its proposals are wanted before the others.
        nextTaken_ = 1;
        busy_ = 0;
        failed_.reset();
        halted_ = false;
        active_ = true;
        // Helpers that ended idle have returned or are returning: they are joined here.
        std::erase_if(threads_, [this](std::thread& thread) {
            if (std::ranges::find(idle_, thread.get_id()) == idle_.end()) {
                return false;
            }
            thread.join();
            return true;
        });
        idle_.clear();
        const auto helpers = static_cast<std::size_t>(std::min(workers_, count) - 1);
        while (threads_.size() < helpers) {
            threads_.emplace_back([this] { run(); });
        }
    }
    changed_.notify_all();
    const auto end = qScopeGuard([this] { endDocument(); });
    readPage(0);

    DocumentWords words;
    words.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Page page;
        {
            std::unique_lock lock(mutex_);
            while (!read_.at(static_cast<std::size_t>(i)).done) {
                if (halted_ && i >= nextTaken_) {
                    return stop();
                }
                // The caller reads while it waits rather than sitting idle.
                if (canTake()) {
                    const int index = nextTaken_++;
                    lock.unlock();
                    readPage(index);
                    lock.lock();
                    continue;
                }
                changed_.wait(lock);
            }
            page = std::move(read_.at(static_cast<std::size_t>(i)));
        }
        if (page.error) {
            try {
                std::rethrow_exception(page.error);
            } catch (const Error& e) {
                throw Error(QStringLiteral("página %1: %2").arg(i + 1).arg(e.message()));
            }
        }
        if (!page.words || (stopped && stopped())) {
            return stop();
        }
        words.push_back(std::move(*page.words));
        if (pageRead && !pageRead(i, words.back())) {
            return stop();
        }
    }
    return words;
}

Stoppable<DocumentWords> readDocumentWords(const QString& languages, const TPaginasImagen& pages,
                                           const PageRead& pageRead,
                                           const std::function<bool()>& stopped, int workers)
{
    if (workers == 0) {
        SharedPool& shared = sharedPool();
        const std::unique_lock lock(shared.mutex, std::try_to_lock);
        if (lock.owns_lock()) {
            if (!shared.pool || shared.pool->languages() != languages) {
                // The former one goes first: two sets of language data need not be held at once.
                shared.pool.reset();
                shared.pool = std::make_unique<PageReadingPool>(languages);
            }
            return shared.pool->read(pages, pageRead, stopped);
        }
    }
    PageReadingPool pool(languages, workers);
    return pool.read(pages, pageRead, stopped);
}

Stoppable<QString> readDocumentText(const QString& languages, const TPaginasImagen& pages,
                                    const PageRead& pageRead, const std::function<bool()>& stopped,
                                    int workers)
{
    const Stoppable<DocumentWords> words =
        readDocumentWords(languages, pages, pageRead, stopped, workers);
    if (!words) {
        return stop();
    }
    return documentText(*words);
}

void logReadingFailure(const QString& what, const QString& reason)
{
    qCWarning(lcReading).noquote() << QStringLiteral("No se pudo leer %1: %2").arg(what, reason);
}

} // namespace tramidoc
