// Raw position datagrams reach the motion estimate straight from the network: the input is
// cut into datagrams (a length byte, then that many bytes), each handed in and followed by
// an estimate, which must stay a number.
#include "OrvidViewer/HeadingEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    CHeadingEstimator oEstimator;
    size_t nPos = 0;
    while (nPos < nSize) {
        const size_t nLength = std::min<size_t>(pData[nPos], nSize - nPos - 1);
        ++nPos;
        oEstimator.addDatagram(reinterpret_cast<const char *>(pData + nPos), int(nLength));
        oEstimator.estimate();
        nPos += nLength;
    }
    float fCourse = 0, fSpeed = 0, fLength = 0;
    oEstimator.getMotion(fCourse, fSpeed, fLength);
    if (std::isnan(fCourse) || std::isnan(fSpeed))
        std::abort();
    return 0;
}
