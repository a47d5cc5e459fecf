// The relay's answer from any text: read or refused, never a crash.
#include "customs/dna_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tramidoc::Refusable<tramidoc::DnaAnswer> answer =
        tramidoc::readDnaAnswer(QString::fromUtf8(tramidoc::fuzz::bytes(data, size)));
    if (!answer) {
        static_cast<void>(answer.error().text.size());
        return 0;
    }
    for (const tramidoc::DnaAnswerItem& item : answer->items) {
        static_cast<void>(item.accepted());
        static_cast<void>(item.imageNumber());
    }
    return 0;
}
