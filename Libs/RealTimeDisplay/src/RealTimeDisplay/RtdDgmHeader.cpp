/*
 * Copies the header fields of both framings out of a datagram without judging them, and converts a
 * tagged time stamp to the legacy date and time of day.
 */
#include "RealTimeDisplay/RtdDgmHeader.h"

#include "RealTimeDisplay/RtdByteReader.h"

#include <ctime>

SRtdLegacyDgmHeader SRtdLegacyDgmHeader::read(const CRtdByteReader &oDgm)
{
    SRtdLegacyDgmHeader h;
    h.nStart = oDgm.u8(kStartAt);
    h.nType = oDgm.u8(kTypeAt);
    h.nModel = oDgm.u16(kModelAt);
    h.nDate = oDgm.u32(kDateAt);
    h.nTime = oDgm.u32(kTimeAt);
    h.nCounter = oDgm.u16(kCounterAt);
    h.nSerial = oDgm.u16(kSerialAt);
    return h;
}

SRtdNdfDgmHeader SRtdNdfDgmHeader::read(const CRtdByteReader &oDgm)
{
    SRtdNdfDgmHeader h;
    h.nLength = oDgm.u32(kLengthAt);
    // Only four characters are written; the fifth keeps its initial 0 and terminates the string.
    for (int i = 0; i < 4; ++i)
        h.szType[i] = static_cast<char>(oDgm.u8(kTypeAt + size_t(i)));
    h.nVersion = oDgm.u8(kVersionAt);
    h.nSystemId = oDgm.u8(kSystemIdAt);
    h.nModel = oDgm.u16(kModelAt);
    h.nSeconds = oDgm.u32(kSecondsAt);
    h.nNanoSeconds = oDgm.u32(kNanoSecondsAt);
    return h;
}

void rtdNdfToLegacyTime(uint32_t nSeconds, uint32_t nNanoSeconds, bool bWithMs, uint32_t &nDate,
                        uint32_t &nTime)
{
    // Nanoseconds of a second or more carry into the seconds, and so into the date: 86399 s with
    // 1500000000 ns makes 86400500 ms, giving 19700102 and time 0, or 500 with bWithMs.
    const uint64_t nMs = rtdNdfTimeMs(nSeconds, nNanoSeconds);
    const time_t tWhole = static_cast<time_t>(nMs / 1000u);
    struct tm oUtc {};
    gmtime_r(&tWhole, &oUtc);
    // tm_year counts from 1900 and tm_mon from 0.
    nDate = uint32_t(oUtc.tm_year + 1900) * 10000u + uint32_t(oUtc.tm_mon + 1) * 100u
            + uint32_t(oUtc.tm_mday);
    nTime = ((uint32_t(oUtc.tm_hour) * 60u + uint32_t(oUtc.tm_min)) * 60u + uint32_t(oUtc.tm_sec))
            * 1000u;
    if (bWithMs)
        nTime += uint32_t(nMs % 1000u);
}
