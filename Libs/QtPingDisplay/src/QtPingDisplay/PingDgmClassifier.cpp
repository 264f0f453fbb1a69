/*
 * Tells what a raw datagram is from its first bytes: a legacy start byte makes the type byte the
 * id, otherwise a '#' tag is looked up by its three letters. Each length check comes before the
 * fields it covers are read.
 */
#include "QtPingDisplay/PingDgmClassifier.h"

#include "QtPingDisplay/PingDgmLayout.h"

using namespace pingdgm;

namespace {

// All three letters must match: M, S, T gives PingDgmMST, while M, S, X gives 0.
int taggedId(char c5, char c6, char c7)
{
    switch (c5) {
    case 'S':
        if (c6 == 'P')
            return c7 == 'O' ? PingDgmSPO : 0;
        if (c6 == 'V')
            return c7 == 'P' ? PingDgmSVP : 0;
        if (c6 == 'K')
            return c7 == 'M' ? PingDgmSKM : 0;
        return 0;
    case 'M':
        if (c6 == 'P')
            return c7 == 'D' ? PingDgmMPD : 0;
        if (c6 == 'W')
            return c7 == 'C' ? PingDgmMWC : 0;
        if (c6 == 'S')
            return c7 == 'T' ? PingDgmMST : (c7 == 'C' ? PingDgmMSC : 0);
        return 0;
    case 'I':
        return c6 == 'I' && c7 == 'P' ? PingDgmIIP : 0;
    default:
        return 0;
    }
}

} // namespace

SPingDgmClass classifyPingDgm(const uint8_t *pData, std::size_t nLen)
{
    SPingDgmClass c;
    if (!pData || nLen == 0)
        return c;
    if (pData[legacy::kStx] == legacy::kStxByte) {
        if (nLen < legacy::kMinClassify)
            return c;
        c.bLegacy = true;
        c.nId = pData[legacy::kType];
        c.nCounter = rd<uint16_t>(pData, legacy::kCounter);
        c.nSerial = rd<uint16_t>(pData, legacy::kSerial);
        return c;
    }
    if (nLen < ndf::kMinClassify || pData[ndf::kTag] != '#')
        return c;
    c.nId = taggedId(char(pData[ndf::kTag + 1]), char(pData[ndf::kTag + 2]),
                     char(pData[ndf::kTag + 3]));
    // An unknown tag leaves the counter at 0 as well as the id.
    if (c.nId)
        c.nCounter = rd<uint16_t>(pData, ndf::kCounter);
    return c;
}
