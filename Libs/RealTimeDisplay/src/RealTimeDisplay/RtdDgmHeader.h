#pragma once

#include <cstddef>
#include <cstdint>

class CRtdByteReader;

// The two framings of the processing unit's real-time datagrams. Offsets are those of the
// wire; the structures are filled field by field through CRtdByteReader, never overlaid.

// 0x02, type byte, model, date, time, counter, serial; body; end byte and checksum.
struct SRtdLegacyDgmHeader {
    uint8_t nStart = 0;
    uint8_t nType = 0;
    uint16_t nModel = 0;
    uint32_t nDate = 0; // year*10000 + month*100 + day
    uint32_t nTime = 0; // ms since midnight
    uint16_t nCounter = 0;
    uint16_t nSerial = 0;

    static constexpr unsigned kSize = 16;
    static constexpr unsigned kTrailerSize = 3;
    static constexpr size_t kStartAt = 0;
    static constexpr size_t kTypeAt = 1;
    static constexpr size_t kModelAt = 2;
    static constexpr size_t kDateAt = 4;
    static constexpr size_t kTimeAt = 8;
    static constexpr size_t kCounterAt = 12;
    static constexpr size_t kSerialAt = 14;
    static SRtdLegacyDgmHeader read(const CRtdByteReader &oDgm);
};

// Total length, "#XXX", version, system id, model, seconds and nanoseconds since 1970;
// body; the length again.
struct SRtdNdfDgmHeader {
    uint32_t nLength = 0;
    char szType[5] = {0, 0, 0, 0, 0};
    uint8_t nVersion = 0;
    uint8_t nSystemId = 0;
    uint16_t nModel = 0;
    uint32_t nSeconds = 0;
    uint32_t nNanoSeconds = 0;

    static constexpr unsigned kSize = 20;
    static constexpr unsigned kTrailerSize = 4;
    static constexpr size_t kLengthAt = 0;
    static constexpr size_t kTypeAt = 4;
    static constexpr size_t kVersionAt = 8;
    static constexpr size_t kSystemIdAt = 9;
    static constexpr size_t kModelAt = 10;
    static constexpr size_t kSecondsAt = 12;
    static constexpr size_t kNanoSecondsAt = 16;
    static SRtdNdfDgmHeader read(const CRtdByteReader &oDgm);
};

// Legacy-style date (yyyymmdd) and time of day in ms of a tagged time stamp, broken down
// in UTC. The millisecond part is added only when bWithMs is set: depth and scope records
// keep it, attitude and profile records keep whole seconds.
void rtdNdfToLegacyTime(uint32_t nSeconds, uint32_t nNanoSeconds, bool bWithMs, uint32_t &nDate,
                        uint32_t &nTime);

// Milliseconds since 1970 of a tagged time stamp, in 64 bits.
inline uint64_t rtdNdfTimeMs(uint32_t nSeconds, uint32_t nNanoSeconds)
{
    return uint64_t(nSeconds) * 1000u + nNanoSeconds / 1000000u;
}

// Truncates toward zero into [nMin, nMax]; NaN gives 0. Wire floats may hold anything.
inline int64_t rtdTruncate(double dValue, int64_t nMin, int64_t nMax)
{
    if (!(dValue == dValue))
        return 0;
    if (dValue <= double(nMin))
        return nMin;
    if (dValue >= double(nMax))
        return nMax;
    return static_cast<int64_t>(dValue);
}
