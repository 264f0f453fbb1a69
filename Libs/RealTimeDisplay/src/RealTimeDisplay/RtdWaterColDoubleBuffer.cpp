#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"

#include "RealTimeDisplay/RtdByteReader.h"

namespace {

// Ping time in ns, in integers: two distinct time stamps never compare equal.
int64_t pingTimeNs(const CRtdByteReader &oDgm)
{
    return int64_t(oDgm.u32(12)) * 1000000000 + int64_t(oDgm.u32(16));
}

} // namespace

CRtdWaterColDoubleBuffer::CRtdWaterColDoubleBuffer(unsigned nCapacity, const char *szName,
                                                   gcn::ILogger *poLogger, unsigned nDebugFlags)
    : CRtdDoubleBuffer(nullptr, nullptr),
      m_oHalf1(nCapacity, 1, true, szName, poLogger, int(nDebugFlags)),
      m_oHalf2(nCapacity, 1, true, szName, poLogger, int(nDebugFlags))
{
    attachHalves(m_oHalf1, m_oHalf2, szName);
}

CRtdWaterColDoubleBuffer::~CRtdWaterColDoubleBuffer() = default;

void CRtdWaterColDoubleBuffer::setSonarConfig(const CRtdSonarConfig &oConfig)
{
    m_oHalf1.setSonarConfig(oConfig);
    m_oHalf2.setSonarConfig(oConfig);
}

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
    if (oDgm.size() < kMinMwcSize || !oDgm.equals(4, "#MWC", 4))
        return true;
    const uint8_t nVersion = oDgm.u8(8);
    const uint8_t nSwath = oDgm.u8(31);
    // From version 2 a ping may have several swaths; only the first is shown.
    if (nSwath != 0 && nVersion >= 2)
        return true;

    bool bResult = true;
    guarded(RTD_SITE, 0, [&] {
        // Held across the ping change, so a reader sees the swapped halves only with B cleared.
        std::lock_guard<std::recursive_mutex> oLock(readLock());
        const int64_t nTime = pingTimeNs(oDgm);
        const int nPing = oDgm.u16(26);
        const bool bSamePing = nVersion < 2 ? nTime == m_nLastPingTime
                                            : nPing == m_nLastPingCounter && nSwath == m_nLastSwath;
        if (!bSamePing) {
            swap();
            clear(eBufferB);
            forgetPing();
        }
        bResult = CRtdDoubleBuffer::store(pData, nLen);
        if (m_nLastPingCounter == -1) {
            m_nLastPingCounter = nPing;
            m_nLastTransducer = oDgm.u8(33);
            m_nLastSwath = nSwath;
            m_nLastPingTime = nTime;
        }
        return 0;
    });
    return bResult;
}
