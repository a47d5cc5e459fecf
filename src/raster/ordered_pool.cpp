/*
 * Moves each job through one map: `push` adds it, a worker runs it and stores its page or error,
 * and `deliver` removes it from the front. One mutex guards the map, the counters and the memory
 * charge. One condition variable announces new work, finished pages, freed memory and the stop.
 */
#include "raster/ordered_pool.h"

#include <algorithm>

namespace tramidoc {

OrderedPagePool::OrderedPagePool(int workers, std::size_t pending, PageReceiver receiver,
                                 qint64 memory)
    : receiver_(std::move(receiver)), pending_(std::max<std::size_t>(pending, 1)), memory_(memory)
{
    // Without a worker, `deliver` would wait forever for the first page.
    workers = std::max(workers, 1);
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int worker = 0; worker < workers; ++worker) {
        threads_.emplace_back([this, worker] { run(worker); });
    }
}

OrderedPagePool::~OrderedPagePool()
{
    stop();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void OrderedPagePool::stop()
{
    {
        const std::scoped_lock lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

// Call with the mutex held.
bool OrderedPagePool::nextFits() const
{
    if (nextTaken_ >= nextArrival_) {
        return false;
    }
    // A page over the whole budget runs alone.
    return memory_ <= 0 || charged_ == 0 || charged_ + jobs_.at(nextTaken_).bytes <= memory_;
}

void OrderedPagePool::run(int worker)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopped_ || nextFits(); });
        if (stopped_) {
            return;
        }
        // The reference survives the unlock: adding to a map moves no element, and `deliver`
        // erases a job only once it is done.
        Job& job = jobs_.at(nextTaken_++);
        charged_ += job.bytes;
        const Work work = std::move(job.work);
        lock.unlock();
        TPaginaImagen page;
        std::exception_ptr error;
        try {
            page = work(worker);
        } catch (...) {
            error = std::current_exception();
        }
        // The charge can shrink but not grow: work charged 100 bytes whose page holds 30 gives
        // back 70.
        const qint64 held = std::min(job.bytes, page.heldBytes());
        lock.lock();
        charged_ -= job.bytes - held;
        job.bytes = held;
        job.page = std::move(page);
        job.error = error;
        job.done = true;
        changed_.notify_all();
    }
}

void OrderedPagePool::push(Work work, int number, int total, qint64 bytes)
{
    {
        const std::scoped_lock lock(mutex_);
        jobs_[nextArrival_++] =
            Job{std::move(work), {}, number, total, std::max<qint64>(bytes, 0), false, nullptr};
    }
    changed_.notify_all();
    deliver(pending_);
}

void OrderedPagePool::finish()
{
    deliver(0);
}

void OrderedPagePool::deliver(std::size_t pending)
{
    for (;;) {
        std::unique_lock lock(mutex_);
        if (stopped_ || jobs_.empty()) {
            return;
        }
        const auto head = jobs_.begin();
        if (!head->second.done) {
            // With `pending` 4, the fifth unfinished page makes the giver wait for the first.
            if (jobs_.size() <= pending) {
                return;
            }
            changed_.wait(lock, [&] { return head->second.done; });
        }
        Job job = std::move(head->second);
        jobs_.erase(head);
        charged_ -= job.bytes;
        // The receiver runs unlocked, so workers go on meanwhile and `stop` can take the mutex if
        // it throws.
        lock.unlock();
        changed_.notify_all();
        try {
            if (job.error) {
                std::rethrow_exception(job.error);
            }
            receiver_(std::move(job.page), job.number, job.total);
        } catch (...) {
            stop();
            throw;
        }
    }
}

} // namespace tramidoc
