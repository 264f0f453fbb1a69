#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"

// One single-beam depth ('E').
class CRtdSingleDepthRecord
{
public:
    virtual ~CRtdSingleDepthRecord() = default;
    void reset() { *this = CRtdSingleDepthRecord(); }

    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nSeqCount = 0;
    uint16_t m_nSerial = 0;
    uint32_t m_nDateInput = 0; // not delivered by the datagram
    uint32_t m_nTimeInput = 0; // not delivered by the datagram
    uint32_t m_nDepth = 0;     // cm
    uint8_t m_nSourceId = 0;
    uint32_t m_nConsumerBits = 0;
};

// The newest single-beam depths; readers learn of new ones from the consumer bits.
class CRtdSingleDepthBuffer : public CRtdRecordBuffer<CRtdSingleDepthRecord>
{
public:
    static constexpr unsigned kFixedSize = 29;

    using CRtdRecordBuffer::CRtdRecordBuffer;

    bool isDirty(unsigned nBits) override { return lacksConsumerBits(nBits); }
    bool store(void *pData, long nLen) override;

    void getRangeCounter(unsigned short &nMin, unsigned short &nMax);
    void getRangeDepth(unsigned int &nMin, unsigned int &nMax);
    void getRangeTime(unsigned int &nMin, unsigned int &nMax);
    void getRangeTimeInput(unsigned int &nMin, unsigned int &nMax);
    void dumpBuffer() override;
    void dumpRecord(unsigned nIndex) override;

private:
    template <typename V, typename F>
    void rangeOverRecords(V &nMin, V &nMax, V nStart, F &&fValue);
};
