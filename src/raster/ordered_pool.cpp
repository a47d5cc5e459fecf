#include "raster/ordered_pool.h"

#include <algorithm>

namespace tramidoc {

OrderedPagePool::OrderedPagePool(int workers, std::size_t pending, PageReceiver receiver)
    : receiver_(std::move(receiver)), pending_(std::max<std::size_t>(pending, 1))
{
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

void OrderedPagePool::run(int worker)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopped_ || nextTaken_ < nextArrival_; });
        if (stopped_) {
            return;
        }
        Job& job = jobs_.at(nextTaken_++);
        const Work work = std::move(job.work);
        lock.unlock();
        TPaginaImagen page;
        std::exception_ptr error;
        try {
            page = work(worker);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        job.page = std::move(page);
        job.error = error;
        job.done = true;
        changed_.notify_all();
    }
}

void OrderedPagePool::push(Work work, int number, int total)
{
    {
        const std::scoped_lock lock(mutex_);
        jobs_[nextArrival_++] = Job{std::move(work), {}, number, total, false, nullptr};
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
            if (jobs_.size() <= pending) {
                return;
            }
            changed_.wait(lock, [&] { return head->second.done; });
        }
        Job job = std::move(head->second);
        jobs_.erase(head);
        lock.unlock();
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
