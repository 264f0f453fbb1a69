// Depth-tail records and sentences, position datagrams and GGA sentences as they arrive on
// the depth and position sockets; the first byte picks the handler.
#include "RuntimeFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    {
        const auto pRuntime = makeFuzzRuntime();
        QByteArray baData = fuzzBytes(pData + 1, nSize - 1);
        switch (pData[0] % 3) {
        case 0:
            pRuntime->processRTDepths(baData);
            break;
        case 1:
            pRuntime->processShipPosition(baData, QStringLiteral("127.0.0.1"));
            break;
        default:
            pRuntime->processGGAPosition(baData);
            break;
        }
    }
    settleFuzzRuntime();
    return 0;
}
