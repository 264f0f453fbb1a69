#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdHeightRecord.h"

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
