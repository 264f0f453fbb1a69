/*
 * Filters water-column datagrams and tells the base class's double buffer when a new ping begins.
 * store hands storeInPing two callbacks: one compares the datagram with the remembered ping and
 * clears that memory on a difference, the other fills it again. A remembered counter of -1 means
 * that no ping is held.
 */
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"

#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

namespace {

// Ping time in ns, in integers: two distinct time stamps never compare equal.
int64_t pingTimeNs(const CRtdByteReader &oDgm)
{
    // Widening before the multiplication avoids a 32-bit overflow: 4294967295 s gives about
    // 4.29e18 ns, below the signed 64-bit limit of about 9.22e18.
    return int64_t(oDgm.u32(SRtdNdfDgmHeader::kSecondsAt)) * 1000000000
           + int64_t(oDgm.u32(SRtdNdfDgmHeader::kNanoSecondsAt));
}

} // namespace

CRtdWaterColDoubleBuffer::CRtdWaterColDoubleBuffer(unsigned nCapacity, const char *szName,
                                                   gcn::ILogger *poLogger, unsigned nDebugFlags)
    : CRtdHeadDoubleBuffer(nCapacity, szName, poLogger, nDebugFlags)
{}

CRtdWaterColDoubleBuffer::~CRtdWaterColDoubleBuffer() = default;

void CRtdWaterColDoubleBuffer::forgetPing()
{
    m_nLastPingCounter = -1;
    m_nLastPingTime = 0;
    m_nLastSwath = 0xFF;
    m_nLastTransducer = 0xFF;
}

bool CRtdWaterColDoubleBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const CRtdByteReader oDgm(pData, rtdStoreLength(nLen));
    // Every field below lies inside the fixed part, checked before any is read.
    if (oDgm.size() < kMinMwcSize || !oDgm.equals(SRtdNdfDgmHeader::kTypeAt, "#MWC", 4))
        return true;
    const uint8_t nVersion = oDgm.u8(SRtdNdfDgmHeader::kVersionAt);
    const uint8_t nSwath = oDgm.u8(SRtdMwcLayout::kSwathAt);
    // From version 2 a ping may have several swaths; only the first is shown.
    if (nSwath != 0 && nVersion >= 2)
        return true;

    const int64_t nTime = pingTimeNs(oDgm);
    const int nPing = oDgm.u16(SRtdMwcLayout::kPingCounterAt);
    return storeInPing(
        RTD_SITE, pData, nLen,
        [&] {
            // The transducer is not compared, so datagrams of both heads that agree here count as
            // one ping.
            const bool bSamePing = nVersion < 2
                                       ? nTime == m_nLastPingTime
                                       : nPing == m_nLastPingCounter && nSwath == m_nLastSwath;
            if (!bSamePing)
                forgetPing();
            return !bSamePing;
        },
        [&] {
            // Only the first datagram after forgetPing records its identity; a 16-bit counter is
            // never negative, so it cannot look like -1.
            if (m_nLastPingCounter != -1)
                return;
            m_nLastPingCounter = nPing;
            m_nLastTransducer = oDgm.u8(SRtdMwcLayout::kTransducerAt);
            m_nLastSwath = nSwath;
            m_nLastPingTime = nTime;
        });
}
