#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"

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
class CRtdHeightBuffer : public CRtdRecordBuffer<CRtdHeightRecord>
{
public:
    static constexpr unsigned kMinBodySize = 21;

    using CRtdRecordBuffer::CRtdRecordBuffer;

    bool isDirty(unsigned nBits) override { return lacksConsumerBits(nBits); }
    bool store(void *pData, long nLen) override;

    void getRangeHeight(int &nMin, int &nMax);
    void getRangeTime(unsigned &nMin, unsigned &nMax);
    void dumpBuffer() override;
    void dumpRecord(unsigned nIndex) override;
};
