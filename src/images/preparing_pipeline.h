#pragma once

#include "images/page_receiver.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tramidoc {

// Prepares the pages a reader decodes one after the other on other threads, while the reader
// goes on with the next ones, and hands them to the receiver in page order on the reader's own
// thread. A few pages per thread wait at most, so a long colour file never sits in memory at
// full depth. An error of `prepare` reaches the reader when that page's turn comes; an error of
// the receiver stops the preparing.
class PreparingPipeline {
public:
    PreparingPipeline(const PagePreparer& prepare, const PageReceiver& receiver);
    ~PreparingPipeline();
    PreparingPipeline(const PreparingPipeline&) = delete;
    PreparingPipeline& operator=(const PreparingPipeline&) = delete;

    // Takes a decoded page; hands on the pages ready so far, waiting while too many are pending.
    void push(TPaginaImagen page, int number, int total);
    // Hands on every page still pending.
    void finish();

    // The receiver a reader calls: every page through a pipeline when there are several cores
    // and something to prepare, else prepared on the spot.
    static void read(const PagePreparer& prepare, const PageReceiver& receiver,
                     const std::function<void(const PageReceiver&)>& readPages);

private:
    struct Job {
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
