/*
 * Accepts stave datagrams in two formats, "#MST" and the legacy type 'm', and passes them to
 * storeInPing with callbacks that recognise a change of ping. The ping counter is shared by both
 * formats, with -1 meaning that no ping is open. Datagrams of other types, or too short ones, are
 * ignored and still answered with true.
 */
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"

#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"
#include "RealTimeDisplay/RtdLogFiles.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

CRtdStaveDoubleBuffer::CRtdStaveDoubleBuffer(unsigned nCapacity, const char *szName,
                                             gcn::ILogger *poLogger, unsigned nDebugFlags)
    : CRtdHeadDoubleBuffer(nCapacity, szName, poLogger, nDebugFlags)
{
    log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RtdStaveDoubleBuffer"));
    LOG4CPLUS_INFO(
        oLogger, LOG4CPLUS_TEXT("               *********CRtdStaveDoubleBuffer started*********"));
    // Names the files this line really goes to, wherever the configuration put them.
    LOG4CPLUS_INFO(oLogger, "               " << rtdLoggedToText(oLogger)
                                              << " The used debug level is changed by updating "
                                                 "rootLogger in log4cplus_configure.ini");
}

CRtdStaveDoubleBuffer::~CRtdStaveDoubleBuffer() = default;

bool CRtdStaveDoubleBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const CRtdByteReader oDgm(pData, rtdStoreLength(nLen));
    // The size test comes first so that the type is compared only when its bytes are present.
    const bool bNdf = oDgm.size() >= 21 && oDgm.equals(SRtdNdfDgmHeader::kTypeAt, "#MST", 4);
    // Every length is checked before a field of the datagram is read.
    if (bNdf && (oDgm.size() < kMinMstSize || oDgm.u16(CRtdStaveRecordNDF::kNumDatagramsAt) != 1))
        return true;
    if (!bNdf && (oDgm.size() < kMinLegacySize || oDgm.u8(SRtdLegacyDgmHeader::kTypeAt) != 'm'))
        return true;

    if (bNdf) {
        const int nPing = oDgm.u16(SRtdMstLayout::kPingCounterAt);
        return storeInPing(
            RTD_SITE, pData, nLen,
            [&] {
                // Counters are read as 16-bit values, so -1 can't be a real one. Testing for
                // inequality also handles the wrap from 65535 to 0.
                if (m_nLastPingCounter == -1 || m_nLastPingCounter == nPing)
                    return false;
                // Closes the old ping, so asking again before a new counter is recorded answers
                // false.
                m_nLastPingCounter = -1;
                return true;
            },
            [&] { m_nLastPingCounter = nPing; });
    }
    const int nPing = oDgm.u16(SRtdLegacyDgmHeader::kCounterAt);
    const int nMarker = oDgm.u16(SRtdStaveLegacyLayout::kMarkerAt);
    return storeInPing(
        RTD_SITE, pData, nLen,
        [&] {
            // The marker is tested for being set, not compared with the new one; the ping counter
            // alone decides whether the ping has changed.
            if (m_nLegacyMarker == -1 || m_nLastPingCounter == -1 || m_nLastPingCounter == nPing)
                return false;
            m_nLegacyMarker = -1;
            m_nLastPingCounter = -1;
            return true;
        },
        [&] {
            m_nLegacyMarker = nMarker;
            m_nLastPingCounter = nPing;
        });
}
