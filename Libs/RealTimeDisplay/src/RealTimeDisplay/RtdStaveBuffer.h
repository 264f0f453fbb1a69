#pragma once

#include "RealTimeDisplay/RtdHeadRingBuffer.h"
#include "RealTimeDisplay/RtdStaveRecordNDF.h"

// One half of the stave double buffer: the "#MST" datagrams of a ping, one ring per head.
class CRtdStaveBuffer : public CRtdHeadRingBuffer<CRtdStaveRecordNDF>
{
public:
    CRtdStaveBuffer(unsigned nCapacity, unsigned nHeads, bool bCreateNow, const char *szName,
                    gcn::ILogger *poLogger, int nDebugFlags);

    bool store(void *pData, long nLen) override;

    void dumpRecord(unsigned nIndex) override;
};
