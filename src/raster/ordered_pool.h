#pragma once

#include "raster/page_receiver.h"

#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tramidoc {

// Runs the work of each page on a few threads and hands the pages to the receiver in the order
// the work was given, on the giver's thread, so that a reader's pages are decoded and prepared on
// every core while it goes on. Errors keep the order of a reading page by page: a page's error
// reaches the giver after the pages before it, and it or an error of the receiver stops the work.
// Each page's work may name the memory it takes at most: the pages in work and those waiting to
// be handed on share one memory budget, so that big pages are worked on fewer threads, one at a
// time when a page alone is over the budget. Pages start in the order given, so the page the
// receiver waits for never waits for memory held by the pages after it.
class OrderedPagePool {
public:
    // One page's work; `worker` (from 0) is the thread that runs it, for what a thread keeps.
    using Work = std::function<TPaginaImagen(int worker)>;

    // `workers` threads; at most `pending` pages given and not yet handed on, so that a long
    // colour file never sits in memory at full depth; `memory` bytes for the pages' work and the
    // pages waiting (0: no budget).
    OrderedPagePool(int workers, std::size_t pending, PageReceiver receiver, qint64 memory = 0);
    // Work not started is dropped; the threads end once their page is done.
    ~OrderedPagePool();
    Q_DISABLE_COPY_MOVE(OrderedPagePool)

    // Gives page `number` of `total`'s work, which takes `bytes` at most while it runs; hands on
    // the pages ready so far, waiting while too many are pending.
    void push(Work work, int number, int total, qint64 bytes = 0);
    // Hands on every page still pending; nothing once the work has stopped.
    void finish();

private:
    struct Job {
        Work work;
        TPaginaImagen page;
        int number = 0;
        int total = 0;
        qint64 bytes = 0; // charged to the budget: the work's most, then what its page holds
        bool done = false;
        std::exception_ptr error;
    };

    void run(int worker);
    // Whether the next page's work may start within the budget.
    [[nodiscard]] bool nextFits() const;
    // Hands on the finished pages at the head; waits for the head while more than `pending` pages
    // are left.
    void deliver(std::size_t pending);
    void stop();

    PageReceiver receiver_;
    std::size_t pending_;
    qint64 memory_;
    qint64 charged_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Job> jobs_; // by order of arrival
    int nextArrival_ = 0;
    int nextTaken_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tramidoc
