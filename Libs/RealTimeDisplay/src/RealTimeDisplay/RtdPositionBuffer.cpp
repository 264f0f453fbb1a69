/*
 * Takes legacy position datagrams, filters them by type, size and descriptor, and copies the
 * fields of the active positioning system into the next record of the buffer. dumpRecord() prints
 * those records in their raw form. Filling happens under the buffer's lock, after the checks that
 * need only the datagram.
 */
#include "RealTimeDisplay/RtdPositionBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

// Returns true on every path: the values are copied out, so no record keeps pData.
bool CRtdPositionBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    // The position and its descriptor lie past the common header.
    const bool bIsType = isLegacyDgm(0x50, pData, nSize) || isLegacyDgm(0x51, pData, nSize);
    // The size check precedes the reads at fixed offsets further down.
    if (!acceptLegacy(bIsType, pData, nSize, kMinSize))
        return true;
    const CRtdByteReader oDgm(pData, nSize);
    guardedLockedVoid(RTD_SITE, [&] {
        const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
        // Taken before the descriptor test, so a datagram of an inactive system still moves the
        // last time on. It adds no record and is not counted: descriptor 0x81 & 0x80 is 0x80 and
        // is kept, 0x01 & 0x80 is 0 and leaves the lambda.
        m_nLastTime = h.nTime;
        // Only the active positioning system (descriptor bit 7) is kept.
        if (!(oDgm.u8(SRtdPositionLayout::kDescriptorAt) & 0x80))
            return;
        // The record is filled completely before add() enters it in the buffer.
        CRtdPositionRecord *r = nextRecord();
        r->m_nModel = h.nModel;
        r->m_nDate = h.nDate;
        r->m_nTime = h.nTime;
        r->m_nCounter = h.nCounter;
        r->m_nSerial = h.nSerial;
        // Latitude and longitude are signed 32-bit values, the four fields after them unsigned
        // 16-bit ones. All are stored as sent, without scaling.
        r->m_nLatitude = oDgm.i32(SRtdPositionLayout::kLatitudeAt);
        r->m_nLongitude = oDgm.i32(SRtdPositionLayout::kLongitudeAt);
        r->m_nFixQuality = oDgm.u16(SRtdPositionLayout::kFixQualityAt);
        r->m_nSpeed = oDgm.u16(SRtdPositionLayout::kSpeedAt);
        r->m_nCourse = oDgm.u16(SRtdPositionLayout::kCourseAt);
        r->m_nHeading = oDgm.u16(SRtdPositionLayout::kHeadingAt);
        add(r);
        // Counts the records kept, not the datagrams received.
        ++m_nStoreCount;
    });
    return true;
}

void CRtdPositionBuffer::dumpRecord(unsigned nIndex)
{
    dumpRecordWith(nIndex, [&](const CRtdPositionRecord &r) {
        writeLine("\n Model Number:           %10u", unsigned(r.m_nModel));
        writeLine("\n Date:                   %10u", r.m_nDate);
        writeLine("\n Time:                   %10u", r.m_nTime);
        writeLine("\n Sequential Count:       %10u", unsigned(r.m_nCounter));
        writeLine("\n Serial Number:          %10u", unsigned(r.m_nSerial));
        // Raw numbers in unsigned form: a negative latitude or longitude appears with 4294967296
        // added, so -5 prints as 4294967291.
        writeLine("\n Latitude:               %10u", unsigned(r.m_nLatitude));
        writeLine("\n Longitude:              %10u", unsigned(r.m_nLongitude));
        writeLine("\n Position Quality:       %10u", unsigned(r.m_nFixQuality));
        writeLine("\n Vessel Speed:           %10u", unsigned(r.m_nSpeed));
        writeLine("\n Vessel Course:          %10u", unsigned(r.m_nCourse));
        writeLine("\n Vessel Heading:         %10u", unsigned(r.m_nHeading));
    });
}
