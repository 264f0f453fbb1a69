// Position and depth datagrams from the network through the interpolation and the flush:
// the input is a run of records "kind byte, 16-bit size, bytes" (kind even: position, odd:
// depth); every datagram handed on must be no larger than what arrived.
#include "VTUtils/CalcPingPos.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    CCalcPingPos oCalc;
    oCalc.setMaxPosGap(10);
    oCalc.setMaxDepthAge(1000000000ULL);
    std::size_t nLargest = 0;
    QObject::connect(&oCalc, &CCalcPingPos::processFinished, [&](char *p, int n) {
        if (n < 0 || std::size_t(n) > nLargest)
            std::abort();
        delete[] p;
    });
    std::size_t nPos = 0;
    int nKey = 0;
    while (nPos + 3 <= nSize) {
        const uint8_t nKind = pData[nPos];
        std::size_t nLen = std::size_t(pData[nPos + 1]) | std::size_t(pData[nPos + 2]) << 8;
        nPos += 3;
        if (nLen > nSize - nPos)
            nLen = nSize - nPos;
        const std::string strDgm(reinterpret_cast<const char *>(pData + nPos), nLen);
        nPos += nLen;
        nLargest = std::max(nLargest, nLen);
        if (nKind % 2 == 0)
            oCalc.addPosition(strDgm);
        else
            oCalc.addDepth(nKind, nKey++, strDgm);
    }
    oCalc.doInterpol2();
    oCalc.checkBuffers(0);
    oCalc.checkBuffers(~0ULL);
    return 0;
}
