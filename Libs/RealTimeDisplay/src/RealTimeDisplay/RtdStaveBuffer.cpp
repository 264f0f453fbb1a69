/*
 * Sorts incoming datagrams and keeps the "#MST" ones as raw records in the ring of their head. A
 * datagram passes the legacy test, the tagged-format check and the record's own check, in that
 * order, before storeRecord is reached. The dump reads its values straight from a record's stored
 * bytes, using the same layout offsets as the store.
 */
#include "RealTimeDisplay/RtdStaveBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

CRtdStaveBuffer::CRtdStaveBuffer(unsigned nCapacity, unsigned nHeads, bool bCreateNow,
                                 const char *szName, gcn::ILogger *poLogger, int nDebugFlags)
    : CRtdHeadRingBuffer(nCapacity, nHeads, bCreateNow, szName, poLogger, nDebugFlags)
{}

// Datagrams that are passed over also answer true, so true does not mean that a record was kept.
bool CRtdStaveBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    if (isLegacyDgm(0x6D, pData, nSize)) {
        if (m_bCheckDgm && !checkLegacyChecksum(pData, int(nSize)))
            refuse(kBadChecksum);
        // The stave image reads the tagged layout only, so a legacy stave datagram is not
        // kept; the double buffer still takes its ping counter for the ping change.
        return true;
    }
    if (!acceptNdf(isNdfDgm("#MST", pData, nSize), pData, nSize, 0))
        return true;
    const CRtdByteReader oDgm(pData, nSize);
    // Tested before a record is recycled, so a datagram the record would not take leaves
    // the half as it was.
    if (!CRtdStaveRecordNDF::accepts(oDgm))
        return true;
    // The receiver index picks the ring only when the datagram reports two heads; with any other
    // count it goes to ring 0, whatever index it carries.
    const unsigned nHead
        = oDgm.u8(SRtdMstLayout::kNumHeadsAt) == 2 ? oDgm.u8(SRtdMstLayout::kRxIndexAt) : 0;
    return storeRecord(pData, nSize, nHead);
}

void CRtdStaveBuffer::dumpRecord(unsigned nIndex)
{
    dumpHeadRecord(nIndex, [&](const CRtdStaveRecordNDF &r) {
        const CRtdByteReader oDgm(r.getBytes(), r.getSize());
        writeLine("\n Model Number:        %9u", unsigned(oDgm.u16(SRtdNdfDgmHeader::kModelAt)));
        // The header holds seconds and nanoseconds apart; the two are joined into one time in
        // milliseconds for the printout.
        writeLine("\n Time:                %9u",
                  unsigned(rtdNdfTimeMs(oDgm.u32(SRtdNdfDgmHeader::kSecondsAt),
                                        oDgm.u32(SRtdNdfDgmHeader::kNanoSecondsAt))));
        writeLine("\n Ping Counter:        %9u", unsigned(oDgm.u16(SRtdMstLayout::kPingCounterAt)));
        writeLine("\n Serial Number:       %9u", unsigned(oDgm.u8(SRtdNdfDgmHeader::kSystemIdAt)));
        writeLine("\n Datagram Number:     %9u",
                  unsigned(oDgm.u16(SRtdMstLayout::kDatagramNumberAt)));
        writeLine("\n Number of Datagrams: %9u",
                  unsigned(oDgm.u16(SRtdMstLayout::kNumDatagramsAt)));
        // The float is brought into the integer's range before the cast, since converting a value
        // that does not fit, such as 1e12, is undefined in C++. The sound speed below is treated
        // alike, with 0 as its lower bound.
        writeLine("\n RX Sample Freqency:  %9d",
                  int(rtdTruncate(oDgm.f32(SRtdMstLayout::kSampleRateAt), INT32_MIN, INT32_MAX)));
        writeLine("\n Sound Speed:         %9u",
                  unsigned(rtdTruncate(oDgm.f32(SRtdMstLayout::kSoundSpeedAt), 0, UINT32_MAX)));
        writeLine("\n Start Range:         %9u", unsigned(oDgm.u16(SRtdMstLayout::kStartRangeAt)));
        writeLine("\n Number of Staves:    %9u", unsigned(oDgm.u16(SRtdMstLayout::kNumStavesAt)));
    });
}
