// The water-column TCP stream as a peer may send it, cut into reads of any size: every
// datagram handed on is whole (its length field equals its size, within 4 to 524287), and
// after an illegal length nothing more is handed on until the stream is reset.
#include "QtPingDisplay/PingxMsg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const size_t nChunk = size_t(pData[0] % 97) + 1;
    pingxMsg oFramer;
    bool bFailed = false;
    auto oSink = [&](std::string &&oDgm) {
        uint32_t nLen = 0;
        if (bFailed || oDgm.size() < 4)
            std::abort();
        std::memcpy(&nLen, oDgm.data(), 4);
        if (nLen != oDgm.size() || !pingxMsg::decode_header(nLen))
            std::abort();
    };
    const char *p = reinterpret_cast<const char *>(pData + 1);
    size_t nLeft = nSize - 1;
    while (nLeft > 0) {
        const size_t n = nChunk < nLeft ? nChunk : nLeft;
        if (oFramer.feed(p, n, oSink) == pingxMsg::EResult::IllegalHeader) {
            bFailed = true;
            if (pingxMsg::decode_header(oFramer.illegalLength()))
                std::abort();
        }
        p += n;
        nLeft -= n;
    }
    return 0;
}
