// Header helpers on arbitrary bytes: every pointer they return must lie inside what arrived.
#include "VTUtils/PingxUtils.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const CPingxUtils oUtils;
    const std::string strDgm(reinterpret_cast<const char *>(pData), nSize);
    (void)oUtils.getDgmType(pData, nSize);
    (void)oUtils.isDgmType(strDgm, "#SPO");
    (void)oUtils.getTimeNs(pData, nSize);
    for (const uint8_t *p : {oUtils.getCmnPart(pData, nSize), oUtils.getPingInfo(pData, nSize)})
        if (p && (p < pData || p >= pData + nSize))
            std::abort();
    return 0;
}
