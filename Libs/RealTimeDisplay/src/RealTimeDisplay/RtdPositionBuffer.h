#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdPositionRecord.h"

// The newest positions of the active system; counts its stores.
class CRtdPositionBuffer : public CRtdRecordBuffer<CRtdPositionRecord>
{
public:
    static constexpr unsigned kMinSize = 33;

    using CRtdRecordBuffer::CRtdRecordBuffer;

    bool store(void *pData, long nLen) override;
    void dumpRecord(unsigned nIndex) override;
};
