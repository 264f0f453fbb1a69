#pragma once

#include "RealTimeDisplay/RtdHeadDoubleBuffer.h"
#include "RealTimeDisplay/RtdStaveBuffer.h"

// The stave pings ("#MST", and the legacy 'm' datagrams) in two halves; a new ping counter
// swaps them.
class CRtdStaveDoubleBuffer : public CRtdHeadDoubleBuffer<CRtdStaveBuffer>
{
public:
    // A stave datagram shorter than this holds no whole ping.
    static constexpr unsigned kMinMstSize = 1080;
    static constexpr unsigned kMinLegacySize = 20;

    CRtdStaveDoubleBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                          unsigned nDebugFlags);
    ~CRtdStaveDoubleBuffer() override;

    bool store(void *pData, long nLen) override;

private:
    int m_nLegacyMarker = -1;
    int m_nLastPingCounter = -1;
};
