#pragma once

#include "raster/page_receiver.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tramidoc {

// Decodes and prepares the pages of a reader whose pages decode independently on every core,
// while the reader goes on to the next ones, and hands them to the receiver in page order on the
// reader's own thread. A few pages per thread wait at most, so a long colour file never sits in
// memory at full depth. Errors keep the order of a reading page by page: the first page's error
// reaches the caller, after the pages before it; an error of the receiver stops the work.
class PreparingPipeline {
public:
    // Runs `readPages`, which hands on every page's decoder, through a pipeline when there are
    // several cores, else decoding and preparing each page on the spot. `prepare` may be empty.
    static void read(const PagePreparer& prepare, const PageReceiver& receiver,
                     const std::function<void(const DecoderReceiver&)>& readPages);

    PreparingPipeline(const PagePreparer& prepare, const PageReceiver& receiver);
    ~PreparingPipeline();
    PreparingPipeline(const PreparingPipeline&) = delete;
    PreparingPipeline& operator=(const PreparingPipeline&) = delete;

    // Takes a page's decoder; hands on the pages ready so far, waiting while too many are
    // pending.
    void push(PageDecoder decode, int number, int total);
    // Hands on every page still pending.
    void finish();

private:
    struct Job {
        PageDecoder decode;
        TPaginaImagen page;
        int number = 0;
        int total = 0;
        bool done = false;
        std::exception_ptr error;
    };

    void work();
    // Hands on the finished pages at the head; waits for the head while more than `pending`
    // pages are left.
    void deliver(std::size_t pending);

    const PagePreparer& prepare_;
    const PageReceiver& receiver_;
    std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Job> jobs_; // by order of arrival
    int nextArrival_ = 0;
    int nextTaken_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace tramidoc
