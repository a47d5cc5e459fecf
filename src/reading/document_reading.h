#pragma once

#include "common/refusal.h"
#include "raster/document_pages.h"
#include "raster/page_words.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tramidoc {

// Told after each page read, with its index and its words; false stops the reading.
using PageRead = std::function<bool(int page, const PageWords& words)>;

// Reads the pages of documents across a few workers, one engine each: the calling thread reads
// too (the first page always), and the helper threads it starts, with their engines' language
// data, are kept from one document to the next while documents keep coming: a helper left
// without work for half a minute ends, and its engine with it.
class PageReadingPool {
public:
    // `workers` readers at most, the calling thread one of them; 0 for one per core, four at most.
    // Raises Error when the languages' data is missing.
    explicit PageReadingPool(QString languages, int workers = 0);
    ~PageReadingPool();
    Q_DISABLE_COPY_MOVE(PageReadingPool)

    // The readers it reads with, the calling thread one of them.
    [[nodiscard]] int workers() const { return workers_; }
    [[nodiscard]] const QString& languages() const { return languages_; }

    // As readDocumentWords does.
    Stoppable<DocumentWords> read(const TPaginasImagen& pages, const PageRead& pageRead = {},
                                  const std::function<bool()>& stopped = {});

private:
    struct Page {
        bool done = false;
        Stoppable<PageWords> words;
        std::exception_ptr error;
    };

    void run();
    // Reads page `index` of the document under way and keeps what came of it.
    void readPage(int index);
    // Whether a page is left to take: none once the reading stopped, nor after a failed page.
    [[nodiscard]] bool canTake() const;
    // Ends the document under way: no page is taken any more, and none is being read.
    void endDocument();

    QString languages_;
    int workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The document under way, shared with the helpers while `active_`.
    const TPaginasImagen* pages_ = nullptr;
    std::function<bool()> stopped_;
    std::function<bool()> pageStopped_; // the reading's stop, asked by the engines
    std::vector<Page> read_;
    int nextTaken_ = 0;
    int busy_ = 0;
    std::optional<int> failed_; // the first page that failed
    std::atomic<bool> halted_ = false;
    bool active_ = false;
    bool quit_ = false;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> idle_; // helpers that ended for want of work, to be joined
};

// The words of a document's pages, read across `workers` (0: one per core, four at most, and at
// most the pages; then documents read one after another share one pool, so that its engines load
// their language data once while documents keep coming), in page order; `pageRead` is told in page
// order on the calling thread, which reads the first page itself. Stopped when `pageRead` stopped
// the reading or `stopped` (asked on every worker, within pages) answered true. Raises Error,
// naming the page, when a page cannot be read or the languages' data is missing.
Stoppable<DocumentWords> readDocumentWords(const QString& languages, const TPaginasImagen& pages,
                                           const PageRead& pageRead = {},
                                           const std::function<bool()>& stopped = {},
                                           int workers = 0);
// As readDocumentWords, as the document's stored text (documentText).
Stoppable<QString> readDocumentText(const QString& languages, const TPaginasImagen& pages,
                                    const PageRead& pageRead = {},
                                    const std::function<bool()>& stopped = {}, int workers = 0);

// Logs why a document could not be read: the reading of the others goes on, and the log is where
// it is told.
void logReadingFailure(const QString& what, const QString& reason);

} // namespace tramidoc
