#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"

#include "RealTimeDisplay/RtdByteReader.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

CRtdStaveDoubleBuffer::CRtdStaveDoubleBuffer(unsigned nCapacity, const char *szName,
                                             gcn::ILogger *poLogger, unsigned nDebugFlags)
    : CRtdDoubleBuffer(nullptr, nullptr),
      m_oHalf1(nCapacity, 1, true, szName, poLogger, int(nDebugFlags)),
      m_oHalf2(nCapacity, 1, true, szName, poLogger, int(nDebugFlags))
{
    attachHalves(m_oHalf1, m_oHalf2, szName);
    log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RtdStaveDoubleBuffer"));
    LOG4CPLUS_INFO(
        oLogger, LOG4CPLUS_TEXT("               *********CRtdStaveDoubleBuffer started*********"));
    LOG4CPLUS_INFO(
        oLogger,
        LOG4CPLUS_TEXT("               Logged to file DSX5Main.log4. The used debug level is "
                       "changed by updating rootLogger in log4cplus_configure.ini"));
}

CRtdStaveDoubleBuffer::~CRtdStaveDoubleBuffer() = default;

void CRtdStaveDoubleBuffer::setSonarConfig(const CRtdSonarConfig &oConfig)
{
    m_oHalf1.setSonarConfig(oConfig);
    m_oHalf2.setSonarConfig(oConfig);
}

bool CRtdStaveDoubleBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const CRtdByteReader oDgm(pData, rtdStoreLength(nLen));
    const bool bNdf = oDgm.size() >= 21 && oDgm.equals(4, "#MST", 4);
    // Every length is checked before a field of the datagram is read.
    if (bNdf && (oDgm.size() < kMinMstSize || oDgm.u16(CRtdStaveRecordNDF::kNumDatagramsAt) != 1))
        return true;
    if (!bNdf && (oDgm.size() < kMinLegacySize || oDgm.u8(1) != 'm'))
        return true;

    bool bResult = true;
    guarded(RTD_SITE, 0, [&] {
        // Held across the ping change, so a reader sees the swapped halves only with B cleared.
        std::lock_guard<std::recursive_mutex> oLock(readLock());
        if (bNdf) {
            const int nPing = oDgm.u16(26);
            if (m_nLastPingCounter != -1 && m_nLastPingCounter != nPing) {
                swap();
                clear(eBufferB);
                m_nLastPingCounter = -1;
            }
            bResult = CRtdDoubleBuffer::store(pData, nLen);
            m_nLastPingCounter = nPing;
        } else {
            const int nPing = oDgm.u16(12);
            const int nMarker = oDgm.u16(18);
            if (m_nLegacyMarker != -1 && m_nLastPingCounter != -1 && m_nLastPingCounter != nPing) {
                swap();
                clear(eBufferB);
                m_nLegacyMarker = -1;
                m_nLastPingCounter = -1;
            }
            bResult = CRtdDoubleBuffer::store(pData, nLen);
            m_nLegacyMarker = nMarker;
            m_nLastPingCounter = nPing;
        }
        return 0;
    });
    return bResult;
}
