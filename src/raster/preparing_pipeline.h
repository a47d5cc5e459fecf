#pragma once

#include "raster/page_receiver.h"

#include <functional>

namespace tramidoc {

// Runs `readPages`, which hands on every page's decoder, decoding and preparing the pages on
// every core while the reader goes on to the next ones (OrderedPagePool), or each page on the
// spot when there is one core; the receiver gets them in page order on the reader's own thread.
// `prepare` may be empty. The pages before the reader's own failure reach the receiver first,
// and so does an error of theirs.
void readPrepared(const PagePreparer& prepare, const PageReceiver& receiver,
                  const std::function<void(const DecoderReceiver&)>& readPages);

} // namespace tramidoc
