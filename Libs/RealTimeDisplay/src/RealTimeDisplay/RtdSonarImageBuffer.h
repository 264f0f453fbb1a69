/*
 * Declares a ring of sonar-image records that is filled one datagram at a time and can report its
 * limits or write itself to the log.
 */
#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdSonarImageRecord.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <vector>

// The newest sonar-image lines (legacy type 0x7F) of every window together.
class CRtdSonarImageBuffer : public CRtdRecordBuffer<CRtdSonarImageRecord>
{
public:
    // Also the offset at which store() starts to read cells.
    static constexpr unsigned kFixedSize = SRtdSonarImageLayout::kCellsAt;

    using CRtdRecordBuffer::CRtdRecordBuffer;

    bool store(void *pData, long nLen) override;

    void getRangeAmplitude(char &nMin, char &nMax);
    void getRangeNumCells(unsigned short &nMin, unsigned short &nMax);
    void dumpBuffer() override;
    void dumpRecord(unsigned nIndex) override;
};
