#include "RealTimeDisplay/RtdPositionBuffer.h"

#include "QtAppFramework/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"

CRtdPositionBuffer::CRtdPositionBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                                       int nDebugFlags)
    : CRtdBuffer(szName, poLogger, nDebugFlags), CRtdRingBuffer<CRtdPositionRecord>(nCapacity)
{
}

CRtdPositionBuffer::~CRtdPositionBuffer() { deleteRecordsInOrder(); }

void CRtdPositionBuffer::clear()
{
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        CRtdBuffer::clear();
        deleteRecords();
    });
}

bool CRtdPositionBuffer::isDirty(unsigned nLast)
{
    return guarded(RTD_SITE, false, [&] {
        CRtdBufferLock oLock(*this);
        return nLast != m_nStoreCount;
    });
}

bool CRtdPositionBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
    // The position and its descriptor lie past the common header.
    if ((!isLegacyDgm(0x50, pData, nSize) && !isLegacyDgm(0x51, pData, nSize)) || nSize < kMinSize) {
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
        // Only the active positioning system (descriptor bit 7) is kept.
        if (!(oDgm.u8(32) & 0x80))
            return;
        CRtdPositionRecord *r = isFull() ? getOldest() : new CRtdPositionRecord;
        r->reset();
        r->m_nModel = h.nModel;
        r->m_nDate = h.nDate;
        r->m_nTime = h.nTime;
        r->m_nCounter = h.nCounter;
        r->m_nSerial = h.nSerial;
        r->m_nLatitude = oDgm.i32(16);
        r->m_nLongitude = oDgm.i32(20);
        r->m_nFixQuality = oDgm.u16(24);
        r->m_nSpeed = oDgm.u16(26);
        r->m_nCourse = oDgm.u16(28);
        r->m_nHeading = oDgm.u16(30);
        add(r);
        ++m_nStoreCount;
    });
    return true;
}

void CRtdPositionBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_RECORD)
        dumpRecord(getCount() - 1);
    if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
        dumpBuffer();
}

void CRtdPositionBuffer::dumpBuffer()
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        dumpTitle("\n*RTD: %-12.12s: Buffer", 0, false);
        writeLine("\n Buf Size:    % 9u", getCount());
        writeLine("\n Buf Cap:     % 9u", getCapacity());
        m_poLogger->log("\n");
    });
}

void CRtdPositionBuffer::dumpRecord(unsigned nIndex)
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        const CRtdPositionRecord *r = getAt(nIndex);
        if (!r)
            return;
        dumpTitle("\n*RTD: %-12.12s: Record: %u", nIndex, true);
        writeLine("\n Model Number:           %10u", unsigned(r->m_nModel));
        writeLine("\n Date:                   %10u", r->m_nDate);
        writeLine("\n Time:                   %10u", r->m_nTime);
        writeLine("\n Sequential Count:       %10u", unsigned(r->m_nCounter));
        writeLine("\n Serial Number:          %10u", unsigned(r->m_nSerial));
        writeLine("\n Latitude:               %10u", unsigned(r->m_nLatitude));
        writeLine("\n Longitude:              %10u", unsigned(r->m_nLongitude));
        writeLine("\n Position Quality:       %10u", unsigned(r->m_nFixQuality));
        writeLine("\n Vessel Speed:           %10u", unsigned(r->m_nSpeed));
        writeLine("\n Vessel Course:          %10u", unsigned(r->m_nCourse));
        writeLine("\n Vessel Heading:         %10u", unsigned(r->m_nHeading));
        m_poLogger->log("\n");
    });
}
