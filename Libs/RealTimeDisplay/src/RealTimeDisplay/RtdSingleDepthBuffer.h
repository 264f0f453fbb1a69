/*
 * Declares the buffer of single-beam depth records, which store fills from datagrams and the
 * getRange and dump methods read.
 */
#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdSingleDepthRecord.h"

// The newest single-beam depths; readers learn of new ones from the consumer bits.
class CRtdSingleDepthBuffer : public CRtdRecordBuffer<CRtdSingleDepthRecord>
{
public:
    // Datagram size in bytes that store passes to acceptLegacy for its check.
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
    // The body is in the .cpp file, so only code there can instantiate it.
    template <typename V, typename F>
    void rangeOverRecords(V &nMin, V &nMax, V nStart, F &&fValue);
};
