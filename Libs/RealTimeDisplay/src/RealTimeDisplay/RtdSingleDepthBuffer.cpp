/*
 * Turns single-beam depth datagrams into records and reports the range of their values. store
 * checks a datagram, reads its header and the depth behind it, and adds one record. The four
 * getRange methods share rangeOverRecords, which visits the records held, and dumpBuffer prints
 * what they find.
 */
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <algorithm>

// A null pointer or a datagram that acceptLegacy turns down adds no record, yet the result is true
// there too, so a caller cannot tell from it whether a depth was stored.
bool CRtdSingleDepthBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    // The check and the reader below both use this length and not nLen.
    const unsigned nSize = rtdStoreLength(nLen);
    // The depth and its source lie past the common header; without them there is no depth.
    if (!acceptLegacy(isLegacyDgm(0x45, pData, nSize), pData, nSize, kFixedSize))
        return true;
    const CRtdByteReader oDgm(pData, nSize);
    guardedLockedVoid(RTD_SITE, [&] {
        const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
        m_nLastTime = h.nTime;
        // The fields are filled before add is called, so that the record is complete when it joins
        // the others.
        CRtdSingleDepthRecord *r = nextRecord();
        r->m_nModel = h.nModel;
        r->m_nDate = h.nDate;
        r->m_nTime = h.nTime;
        r->m_nSeqCount = h.nCounter;
        r->m_nSerial = h.nSerial;
        r->m_nDepth = oDgm.u32(SRtdSingleDepthLayout::kDepthAt);
        r->m_nSourceId = oDgm.u8(SRtdSingleDepthLayout::kSourceIdAt);
        add(r);
    });
    return true;
}

template <typename V, typename F>
void CRtdSingleDepthBuffer::rangeOverRecords(V &nMin, V &nMax, V nStart, F &&fValue)
{
    // The starting values give way to the first record: depths of 500, 320 and 710 end as 320 and
    // 710. With no records the minimum stays at nStart and the maximum at 0, so a minimum above
    // the maximum means an empty buffer.
    nMin = nStart;
    nMax = 0;
    guardedLockedVoid(RTD_SITE, [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            const V v = fValue(*getAt(i));
            nMin = std::min(nMin, v);
            nMax = std::max(nMax, v);
        }
    });
}

void CRtdSingleDepthBuffer::getRangeCounter(unsigned short &nMin, unsigned short &nMax)
{
    // nStart has to be the largest value of the type, here 16 bits. The type is named explicitly
    // because the literal is an int, which would conflict with the unsigned short references in
    // deduction.
    rangeOverRecords<unsigned short>(nMin, nMax, 0xFFFF,
                                     [](const CRtdSingleDepthRecord &r) { return r.m_nSeqCount; });
}
void CRtdSingleDepthBuffer::getRangeDepth(unsigned int &nMin, unsigned int &nMax)
{
    rangeOverRecords<unsigned>(nMin, nMax, 0xFFFFFFFFu,
                               [](const CRtdSingleDepthRecord &r) { return r.m_nDepth; });
}
void CRtdSingleDepthBuffer::getRangeTime(unsigned int &nMin, unsigned int &nMax)
{
    rangeOverRecords<unsigned>(nMin, nMax, 0xFFFFFFFFu,
                               [](const CRtdSingleDepthRecord &r) { return r.m_nTime; });
}
void CRtdSingleDepthBuffer::getRangeTimeInput(unsigned int &nMin, unsigned int &nMax)
{
    rangeOverRecords<unsigned>(nMin, nMax, 0xFFFFFFFFu,
                               [](const CRtdSingleDepthRecord &r) { return r.m_nTimeInput; });
}

void CRtdSingleDepthBuffer::dumpBuffer()
{
    unsigned t0 = 0, t1 = 0, i0 = 0, i1 = 0, d0 = 0, d1 = 0;
    unsigned short c0 = 0, c1 = 0;
    dumpRing("\n Buf Size:         %9u", "\n Buf Cap:          %9u", [&] {
        // For an empty buffer the range calls are skipped and zeros are printed, not the largest
        // value as a minimum.
        if (getCount()) {
            getRangeTime(t0, t1);
            getRangeTimeInput(i0, i1);
            getRangeCounter(c0, c1);
            getRangeDepth(d0, d1);
        }
        writeLine("\n Min Time:         %9u", t0);
        writeLine("\n Max Time:         %9u", t1);
        writeLine("\n Min Time (input): %9u", i0);
        writeLine("\n Max Time (input): %9u", i1);
        writeLine("\n Min Count:        %9u", unsigned(c0));
        writeLine("\n Max Count:        %9u", unsigned(c1));
        writeLine("\n Min Depth:        %9u", d0);
        writeLine("\n Max Depth:        %9u", d1);
    });
}

void CRtdSingleDepthBuffer::dumpRecord(unsigned nIndex)
{
    dumpRecordWith(nIndex, [&](const CRtdSingleDepthRecord &r) {
        // The narrower fields are widened to unsigned to match the %9u format.
        writeLine("\n Model Number:     %9u", unsigned(r.m_nModel));
        writeLine("\n Date:             %9u", r.m_nDate);
        writeLine("\n Time:             %9u", r.m_nTime);
        writeLine("\n Date (input):     %9u", r.m_nDateInput);
        writeLine("\n Time (input):     %9u", r.m_nTimeInput);
        writeLine("\n Seq Count:        %9u", unsigned(r.m_nSeqCount));
        writeLine("\n Serial Number:    %9u", unsigned(r.m_nSerial));
        writeLine("\n Depth:            %9u", r.m_nDepth);
        writeLine("\n Source Id:        %9u", unsigned(r.m_nSourceId));
    });
}
