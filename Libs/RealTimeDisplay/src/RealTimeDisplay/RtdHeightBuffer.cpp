#include "RealTimeDisplay/RtdHeightBuffer.h"

#include "QtAppFramework/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"

#include <algorithm>

CRtdHeightBuffer::CRtdHeightBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                                   int nDebugFlags)
    : CRtdBuffer(szName, poLogger, nDebugFlags), CRtdRingBuffer<CRtdHeightRecord>(nCapacity)
{
}

CRtdHeightBuffer::~CRtdHeightBuffer() { deleteRecordsInOrder(); }

void CRtdHeightBuffer::clear()
{
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        CRtdBuffer::clear();
        deleteRecords();
    });
}

bool CRtdHeightBuffer::isDirty(unsigned nBits)
{
    return guarded(RTD_SITE, false, [&] {
        CRtdBufferLock oLock(*this);
        for (uint32_t i = 0; i < getCount(); ++i)
            if ((getAt(i)->m_nConsumerBits & nBits) != nBits)
                return true;
        return false;
    });
}

bool CRtdHeightBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
    // The height lies past the common header; a datagram without it is no height datagram.
    if (!isLegacyDgm(0x68, pData, nSize) || nSize < kMinBodySize) {
        refuse(kBadFormat);
        return true;
    }
    if (m_bCheckDgm && !checkLegacyChecksum(pData, int(nSize))) {
        refuse(kBadChecksum);
        return true;
    }
    const CRtdByteReader oDgm(pData, nSize);
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
        m_nLastTime = h.nTime;
        CRtdHeightRecord *r = isFull() ? getOldest() : new CRtdHeightRecord;
        r->reset();
        r->m_nModel = h.nModel;
        r->m_nDate = h.nDate;
        r->m_nTime = h.nTime;
        r->m_nCounter = h.nCounter;
        r->m_nSerial = h.nSerial;
        r->m_nHeight = oDgm.i32(16);
        r->m_nHeightType = oDgm.u8(20);
        add(r);
    });
    return true;
}

void CRtdHeightBuffer::getRangeHeight(int &nMin, int &nMax)
{
    nMin = 2147483647;
    nMax = -2147483647 - 1;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        for (uint32_t i = 0; i < getCount(); ++i) {
            nMin = std::min(nMin, getAt(i)->m_nHeight);
            nMax = std::max(nMax, getAt(i)->m_nHeight);
        }
    });
}

void CRtdHeightBuffer::getRangeTime(unsigned &nMin, unsigned &nMax)
{
    nMin = 4294967295u;
    nMax = 0;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        for (uint32_t i = 0; i < getCount(); ++i) {
            nMin = std::min(nMin, getAt(i)->m_nTime);
            nMax = std::max(nMax, getAt(i)->m_nTime);
        }
    });
}

void CRtdHeightBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_RECORD)
        dumpRecord(getCount() - 1);
    if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
        dumpBuffer();
}

void CRtdHeightBuffer::dumpBuffer()
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        int h0 = 0, h1 = 0;
        unsigned t0 = 0, t1 = 0;
        if (getCount()) {
            getRangeHeight(h0, h1);
            getRangeTime(t0, t1);
        }
        dumpTitle("\n*RTD: %-12.12s: Buffer", 0, false);
        writeLine("\n Buf Size:         %9u", getCount());
        writeLine("\n Buf Cap:          %9u", getCapacity());
        writeLine("\n Min Height:       %9u", unsigned(h0));
        writeLine("\n Max Height:       %9u", unsigned(h1));
        writeLine("\n Min Time:         %9u", t0);
        writeLine("\n Max Time:         %9u", t1);
        m_poLogger->log("\n");
    });
}

void CRtdHeightBuffer::dumpRecord(unsigned nIndex)
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        const CRtdHeightRecord *r = getAt(nIndex);
        if (!r)
            return;
        dumpTitle("\n*RTD: %-12.12s: Record: %u", nIndex, true);
        writeLine("\n Date:             %9u", r->m_nDate);
        writeLine("\n Time:             %9u", r->m_nTime);
        writeLine("\n Model Number:     %9u", unsigned(r->m_nModel));
        writeLine("\n Seq Counter:      %9u", unsigned(r->m_nCounter));
        writeLine("\n Serial Number:    %9u", unsigned(r->m_nSerial));
        writeLine("\n Height:           %9u", unsigned(r->m_nHeight));
        writeLine("\n Height Type:      %9c", r->m_nHeightType);
        m_poLogger->log("\n");
    });
}
