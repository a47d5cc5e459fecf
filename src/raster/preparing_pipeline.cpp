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
    const int threads = QThread::idealThreadCount();
    if (threads < 2) {
        readPages([&](const PageDecoder& decode, int number, int total) {
            TPaginaImagen page = decode();
            if (prepare) {
                prepare(page);
            }
            receiver(std::move(page), number, total);
        });
        return;
    }
    OrderedPagePool pool(threads, static_cast<std::size_t>(threads + kPagesWaiting), receiver);
    try {
        readPages([&](PageDecoder decode, int number, int total) {
            pool.push(
                [&prepare, decode = std::move(decode)](int) {
                    TPaginaImagen page = decode();
                    if (prepare) {
                        prepare(page);
                    }
                    return page;
                },
                number, total);
        });
    } catch (...) {
        pool.finish();
        throw;
    }
    pool.finish();
}

} // namespace tramidoc
