// The RADE answer and its SOAP envelope from any text: read or refused, never a crash.
#include "customs/rade_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(tramidoc::fuzz::bytes(data, size));
    QString failure;
    const QString body = tramidoc::extraigo_cuerpo_soap(text, &failure);
    const tramidoc::RadeAnswer answer = tramidoc::readRadeAnswer(body);
    static_cast<void>(answer.accepted());
    static_cast<void>(answer.missing());
    static_cast<void>(tramidoc::readRadeAnswer(text).errorCode());
    return 0;
}
