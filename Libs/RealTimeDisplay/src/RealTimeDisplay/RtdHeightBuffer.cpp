/*
 * Decodes legacy height datagrams into the records of a ring and answers the height and time
 * ranges over the records held. Framing is checked before anything is read; decoding, range scans
 * and adding then run under the buffer's guard and lock. Only decoded values are kept, so no
 * record points into the datagram.
 */
#include "RealTimeDisplay/RtdHeightBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <algorithm>

bool CRtdHeightBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    // The height lies past the common header; a datagram without it is no height datagram.
    if (!acceptLegacy(isLegacyDgm(0x68, pData, nSize), pData, nSize, kMinBodySize))
        return true;
    const CRtdByteReader oDgm(pData, nSize);
    guardedLockedVoid(RTD_SITE, [&] {
        const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
        m_nLastTime = h.nTime;
        CRtdHeightRecord *r = nextRecord();
        r->m_nModel = h.nModel;
        r->m_nDate = h.nDate;
        r->m_nTime = h.nTime;
        r->m_nCounter = h.nCounter;
        r->m_nSerial = h.nSerial;
        // The height is signed, unlike the header's numbers, so values below zero survive the
        // decoding.
        r->m_nHeight = oDgm.i32(SRtdHeightLayout::kHeightAt);
        r->m_nHeightType = oDgm.u8(SRtdHeightLayout::kHeightTypeAt);
        add(r);
    });
    // True on every path, even after a caught exception: the datagram's memory was not taken and
    // stays with the caller.
    return true;
}

// Each limit starts at the opposite extreme so that the first record replaces both: heights 120
// and -30 give -30 and 120. An empty ring leaves nMin above nMax, which a caller must check for.
void CRtdHeightBuffer::getRangeHeight(int &nMin, int &nMax)
{
    nMin = 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int literal.
    nMax = -2147483647 - 1;
    guardedLockedVoid(RTD_SITE, [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            nMin = std::min(nMin, getAt(i)->m_nHeight);
            nMax = std::max(nMax, getAt(i)->m_nHeight);
        }
    });
}

// Compares m_nTime alone, without the date. An empty ring leaves 4294967295 and 0.
void CRtdHeightBuffer::getRangeTime(unsigned &nMin, unsigned &nMax)
{
    nMin = 4294967295u;
    nMax = 0;
    guardedLockedVoid(RTD_SITE, [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            nMin = std::min(nMin, getAt(i)->m_nTime);
            nMax = std::max(nMax, getAt(i)->m_nTime);
        }
    });
}

void CRtdHeightBuffer::dumpBuffer()
{
    int h0 = 0, h1 = 0;
    unsigned t0 = 0, t1 = 0;
    dumpRing("\n Buf Size:         %9u", "\n Buf Cap:          %9u", [&] {
        // Without records the getters would hand back their starting extremes; skipping them
        // prints zeros instead.
        if (getCount()) {
            getRangeHeight(h0, h1);
            getRangeTime(t0, t1);
        }
        writeLine("\n Min Height:       %9u", unsigned(h0));
        writeLine("\n Max Height:       %9u", unsigned(h1));
        writeLine("\n Min Time:         %9u", t0);
        writeLine("\n Max Time:         %9u", t1);
    });
}

void CRtdHeightBuffer::dumpRecord(unsigned nIndex)
{
    dumpRecordWith(nIndex, [&](const CRtdHeightRecord &r) {
        writeLine("\n Date:             %9u", r.m_nDate);
        writeLine("\n Time:             %9u", r.m_nTime);
        writeLine("\n Model Number:     %9u", unsigned(r.m_nModel));
        writeLine("\n Seq Counter:      %9u", unsigned(r.m_nCounter));
        writeLine("\n Serial Number:    %9u", unsigned(r.m_nSerial));
        writeLine("\n Height:           %9u", unsigned(r.m_nHeight));
        writeLine("\n Height Type:      %9c", r.m_nHeightType);
    });
}
