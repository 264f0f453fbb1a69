#pragma once

#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdRingBuffer.h"

// One legacy height datagram ('h').
class CRtdHeightRecord
{
public:
    virtual ~CRtdHeightRecord() = default;
    void reset() { *this = CRtdHeightRecord(); }

    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nCounter = 0;
    uint16_t m_nSerial = 0;
    int32_t m_nHeight = 0;
    uint8_t m_nHeightType = 0;
    uint32_t m_nConsumerBits = 0;
};

// The newest height datagrams; readers learn of new ones from the consumer bits.
class CRtdHeightBuffer : public CRtdBuffer, public CRtdRingBuffer<CRtdHeightRecord>
{
public:
    static constexpr unsigned kMinBodySize = 21;

    CRtdHeightBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger, int nDebugFlags);
    ~CRtdHeightBuffer() override;

    void clear() override;
    void dump() override;
    bool isDirty(unsigned nBits) override;
    bool store(void *pData, long nLen) override;

    void getRangeHeight(int &nMin, int &nMax);
    void getRangeTime(unsigned &nMin, unsigned &nMax);
    void dumpBuffer();
    void dumpRecord(unsigned nIndex);
};
