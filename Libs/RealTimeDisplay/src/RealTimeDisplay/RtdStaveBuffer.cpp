#include "RealTimeDisplay/RtdStaveBuffer.h"

#include "QtAppFramework/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"

CRtdStaveBuffer::CRtdStaveBuffer(unsigned nCapacity, unsigned nHeads, bool bCreateNow, const char *szName,
                                 gcn::ILogger *poLogger, int nDebugFlags)
    : CRtdHeadRingBuffer(nCapacity, nHeads, bCreateNow, szName, poLogger, nDebugFlags)
{
}

bool CRtdStaveBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
    if (isLegacyDgm(0x6D, pData, nSize)) {
        if (m_bCheckDgm && !checkLegacyChecksum(pData, int(nSize)))
            refuse(kBadChecksum);
        // The stave image reads the tagged layout only, so a legacy stave datagram is not
        // kept; the double buffer still takes its ping counter for the ping change.
        return true;
    }
    if (!isNdfDgm("#MST", pData, nSize)) {
        refuse(kBadFormat);
        return true;
    }
    if (m_bCheckDgm && !checkNdfLength(pData, int(nSize))) {
        refuse(kBadChecksum);
        return true;
    }
    const CRtdByteReader oDgm(pData, nSize);
    // Tested before a record is recycled, so a datagram the record would not take leaves
    // the half as it was.
    if (!CRtdStaveRecordNDF::accepts(oDgm))
        return true;
    const unsigned nHead = oDgm.u8(29) == 2 ? oDgm.u8(28) : 0;
    return storeRecord(pData, nSize, nHead);
}

void CRtdStaveBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_RECORD) {
        const unsigned nCount = getNumRecords(getCurrentHead());
        if (ring(getCurrentHead()))
            dumpRecord(nCount - 1);
    }
    if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
        dumpBuffer();
}

void CRtdStaveBuffer::dumpBuffer()
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        const CRing *poRing = ring(getCurrentHead());
        dumpTitle("\n*RTD: %-13.13s: Buffer", 0, false);
        writeLine("\n Head Number:       %9u", getCurrentHead() + 1);
        writeLine("\n Number of Heads:   %9u", getNumHeads());
        m_poLogger->log("\n");
        writeLine("\n Buf Size:          %9u", poRing ? poRing->getCount() : 0u);
        writeLine("\n Buf Cap:           %9u", poRing ? poRing->getCapacity() : 0u);
        m_poLogger->log("\n");
    });
}

void CRtdStaveBuffer::dumpRecord(unsigned nIndex)
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        const CRtdStaveRecordNDF *r = getRecord(getCurrentHead(), nIndex);
        if (!r)
            return;
        const CRtdByteReader oDgm(r->getBytes(), r->getSize());
        dumpTitle("\n*RTD: %-13.13s: Record: %u", nIndex, true);
        writeLine("\n Head Number:         %9u", getCurrentHead() + 1);
        writeLine("\n Number of Heads:     %9u", getNumHeads());
        m_poLogger->log("\n");
        writeLine("\n Model Number:        %9u", unsigned(oDgm.u16(10)));
        writeLine("\n Time:                %9u", unsigned(rtdNdfTimeMs(oDgm.u32(12), oDgm.u32(16))));
        writeLine("\n Ping Counter:        %9u", unsigned(oDgm.u16(26)));
        writeLine("\n Serial Number:       %9u", unsigned(oDgm.u8(9)));
        writeLine("\n Datagram Number:     %9u", unsigned(oDgm.u16(22)));
        writeLine("\n Number of Datagrams: %9u", unsigned(oDgm.u16(20)));
        writeLine("\n RX Sample Freqency:  %9d", int(rtdTruncate(oDgm.f32(44), INT32_MIN, INT32_MAX)));
        writeLine("\n Sound Speed:         %9u", unsigned(rtdTruncate(oDgm.f32(40), 0, UINT32_MAX)));
        writeLine("\n Start Range:         %9u", unsigned(oDgm.u16(30)));
        writeLine("\n Number of Staves:    %9u", unsigned(oDgm.u16(34)));
        m_poLogger->log("\n");
    });
}
