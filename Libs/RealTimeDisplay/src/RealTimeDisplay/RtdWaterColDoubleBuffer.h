#pragma once

#include "RealTimeDisplay/RtdHeadDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColBuffer.h"

// The water-column pings ("#MWC") in two halves; a new ping (by time stamp before version 2,
// by ping counter and swath from version 2) swaps them.
class CRtdWaterColDoubleBuffer : public CRtdHeadDoubleBuffer<CRtdWaterColBuffer>
{
public:
    // The fixed fields before the transmit sectors.
    static constexpr unsigned kMinMwcSize = 48;

    CRtdWaterColDoubleBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                             unsigned nDebugFlags);
    ~CRtdWaterColDoubleBuffer() override;

    bool store(void *pData, long nLen) override;

private:
    void forgetPing();

    int m_nLastPingCounter = -1;
    uint8_t m_nLastSwath = 0xFF;
    uint8_t m_nLastTransducer = 0xFF;
    int64_t m_nLastPingTime = 0;
};
