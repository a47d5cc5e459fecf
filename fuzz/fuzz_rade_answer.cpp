// The RADE answer and its SOAP envelope from any text: read or refused, never a crash.
#include "customs/rade_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(tramidoc::fuzz::bytes(data, size));
    const tramidoc::Refusable<QString> body = tramidoc::soapBody(text);
    if (body) {
        if (const tramidoc::Refusable<tramidoc::RadeAnswer> answer =
                tramidoc::readRadeAnswer(*body)) {
            static_cast<void>(answer->accepted());
            static_cast<void>(answer->missing());
        }
    }
    static_cast<void>(tramidoc::extraigo_cuerpo_soap(text));
    if (const tramidoc::Refusable<tramidoc::RadeAnswer> whole = tramidoc::readRadeAnswer(text)) {
        static_cast<void>(whole->errorCode());
    }
    return 0;
}
