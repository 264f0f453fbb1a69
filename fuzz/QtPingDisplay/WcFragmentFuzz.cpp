// Water-column partitions as the double buffer hands them to the join: each one is a
// 2-byte little-endian length and its bytes. Whatever joins must be a consistent datagram.
#include "QtPingDisplay/QtWcFragmentMap.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    CQtWcFragmentMap oMap;
    size_t i = 0;
    while (i + 2 <= nSize) {
        const size_t nLen = size_t(pData[i]) | size_t(pData[i + 1]) << 8;
        i += 2;
        const size_t nTake = nLen < nSize - i ? nLen : nSize - i;
        QByteArray oOut;
        if (oMap.addWcFragment(QByteArray(reinterpret_cast<const char *>(pData + i), int(nTake)),
                               oOut)) {
            const uint32_t nHead = qFromLittleEndian<uint32_t>(oOut.constData());
            const uint32_t nTail = qFromLittleEndian<uint32_t>(oOut.constData() + oOut.size() - 4);
            if (nHead != uint32_t(oOut.size()) || nTail != nHead)
                std::abort();
        }
        i += nTake;
    }
    return 0;
}
