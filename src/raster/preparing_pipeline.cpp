#include "raster/preparing_pipeline.h"

#include <QThread>

#include <algorithm>

namespace tramidoc {

namespace {

// Pages waiting besides the one each thread works on: a colour page takes 11 MB at 200 dpi.
constexpr std::size_t kPagesWaiting = 2;

} // namespace

void PreparingPipeline::read(const PagePreparer& prepare, const PageReceiver& receiver,
                             const std::function<void(const DecoderReceiver&)>& readPages)
{
    if (QThread::idealThreadCount() < 2) {
        readPages([&](const PageDecoder& decode, int number, int total) {
            TPaginaImagen page = decode();
            if (prepare) {
                prepare(page);
            }
            receiver(std::move(page), number, total);
        });
        return;
    }
    PreparingPipeline pipeline(prepare, receiver);
    try {
        readPages([&pipeline](PageDecoder decode, int number, int total) {
            pipeline.push(std::move(decode), number, total);
        });
    } catch (...) {
        // The pages before the reader's failure come first, and so does an error of theirs.
        pipeline.finish();
        throw;
    }
    pipeline.finish();
}

PreparingPipeline::PreparingPipeline(const PagePreparer& prepare, const PageReceiver& receiver)
    : prepare_(prepare), receiver_(receiver)
{
    const int threads = std::max(QThread::idealThreadCount(), 1);
    ahead_ = static_cast<std::size_t>(threads) + kPagesWaiting;
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

PreparingPipeline::~PreparingPipeline()
{
    {
        const std::scoped_lock lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void PreparingPipeline::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopped_ || nextTaken_ < nextArrival_; });
        if (stopped_) {
            return;
        }
        Job& job = jobs_.at(nextTaken_++);
        const PageDecoder decode = std::move(job.decode);
        lock.unlock();
        TPaginaImagen page;
        std::exception_ptr error;
        try {
            page = decode();
            if (prepare_) {
                prepare_(page);
            }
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

void PreparingPipeline::push(PageDecoder decode, int number, int total)
{
    {
        const std::scoped_lock lock(mutex_);
        jobs_[nextArrival_++] = Job{std::move(decode), {}, number, total, false, nullptr};
    }
    changed_.notify_all();
    deliver(ahead_);
}

void PreparingPipeline::finish()
{
    deliver(0);
}

void PreparingPipeline::deliver(std::size_t pending)
{
    for (;;) {
        std::unique_lock lock(mutex_);
        if (jobs_.empty()) {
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
        if (job.error) {
            std::rethrow_exception(job.error);
        }
        receiver_(std::move(job.page), job.number, job.total);
    }
}

} // namespace tramidoc
