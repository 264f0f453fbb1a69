// The controller's runtime parameter list (message 401): any text after the sounder field
// taken as JSON.
#include "RuntimeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    {
        const auto pRuntime = makeFuzzRuntime();
        QByteArray baSentence = "$VTDSX,401,S," + fuzzBytes(pData, nSize) + "\n\r";
        pRuntime->processRuntimeParams(baSentence);
        pRuntime->processMXExecDatagrams(baSentence, QStringLiteral("127.0.0.1"));
    }
    settleFuzzRuntime();
    return 0;
}
