/*
 * Joins each decoder and `prepare` into one job, run inline on a single core or else pushed to a
 * pool that is finished on success and failure alike.
 */
#include "raster/preparing_pipeline.h"

#include "raster/ordered_pool.h"

#include <QThread>

namespace tramidoc {

namespace {

// Pages waiting besides the one each thread works on: a colour page takes 11 MB at 200 dpi.
constexpr int kPagesWaiting = 2;

} // namespace

void readPrepared(const PagePreparer& prepare, const PageReceiver& receiver,
                  const std::function<void(const DecoderReceiver&)>& readPages)
{
    const auto prepared = [&prepare](const PageDecoder& decode) {
        TPaginaImagen page = decode();
        if (prepare) {
            prepare(page);
        }
        return page;
    };
    const int threads = QThread::idealThreadCount();
    if (threads < 2) {
        readPages([&](const PageDecoder& decode, int number, int total) {
            receiver(prepared(decode), number, total);
        });
        return;
    }
    OrderedPagePool pool(threads, static_cast<std::size_t>(threads + kPagesWaiting), receiver);
    try {
        readPages([&](PageDecoder decode, int number, int total) {
            // The job owns its decoder because it can run after this callback returns; `prepared`
            // is declared before the pool and outlives it.
            pool.push([&prepared, decode = std::move(decode)](int) { return prepared(decode); },
                      number, total);
        });
    } catch (...) {
        // An error thrown by finish() replaces the reader's own.
        pool.finish();
        throw;
    }
    pool.finish();
}

} // namespace tramidoc
