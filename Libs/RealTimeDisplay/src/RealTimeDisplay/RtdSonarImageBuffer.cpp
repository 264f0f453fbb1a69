/*
 * Turns raw sonar-image datagrams into records of a ring and reports on the records held. store()
 * checks a datagram before it takes the lock and fills the record under it, so a reader that holds
 * the lock meets finished records only. The consumer bits and the store count it leaves behind are
 * what a decoder uses to find the lines it has not read. The dumps get their limits from the range
 * methods.
 */
#include "RealTimeDisplay/RtdSonarImageBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <algorithm>
#include <cstring>

// Each return gives true, also for a null pointer or a rejected line, so the result does not tell
// whether a record was added.
bool CRtdSonarImageBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    // The cells follow a fixed block; a line that ends inside it carries no image.
    if (!acceptLegacy(isLegacyDgm(0x7F, pData, nSize), pData, nSize, kFixedSize))
        return true;
    const CRtdByteReader oDgm(pData, nSize);
    guardedLockedVoid(RTD_SITE, [&] {
        const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
        m_nLastTime = h.nTime;
        CRtdSonarImageRecord *r = nextRecord(CRtdSonarImageRecord::kDefaultCells);
        r->m_nModel = h.nModel;
        r->m_nDate = h.nDate;
        r->m_nTime = h.nTime;
        r->m_nSeqCounter = h.nCounter;
        r->m_nSerial = h.nSerial;
        r->m_nWindowId = oDgm.u16(SRtdSonarImageLayout::kWindowIdAt);
        // Only the cells that arrived are copied; the trailer that ends the line is no cell.
        const size_t nBodyEnd = nSize - std::min<size_t>(nSize, SRtdLegacyDgmHeader::kTrailerSize);
        // A line that ends inside the trailer gives 0 here instead of wrapping round, as the sizes
        // are unsigned.
        const size_t nArrived = nBodyEnd > kFixedSize ? nBodyEnd - kFixedSize : 0;
        // The smallest of three limits wins: a line that announces 1000 cells, of which 600
        // arrived, for a record with room for 800, stores 600. The announced count alone could
        // read past the datagram or write past the record.
        const unsigned k = unsigned(std::min<size_t>(
            {oDgm.u16(SRtdSonarImageLayout::kNumCellsAt), r->m_nCapacity, nArrived}));
        if (k)
            r->setCells(reinterpret_cast<const int8_t *>(oDgm.data() + kFixedSize),
                        static_cast<uint16_t>(k));
        r->m_nNumCells = static_cast<uint16_t>(k);
        // With no bit set the line is unread for every consumer, whatever its bit.
        r->m_nConsumerBits = 0;
        add(r);
        // Counted once per line added; a decoder takes the difference between two readings as the
        // number of new lines.
        ++m_nStoreCount;
    });
    return true;
}

void CRtdSonarImageBuffer::getRangeAmplitude(char &nMin, char &nMax)
{
    // The limits start reversed so that the first record replaces them; an empty ring returns 127
    // and -128, the minimum above the maximum.
    nMin = 127;
    nMax = -128;
    guardedLockedVoid(RTD_SITE, [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            char a = 0, b = 0;
            getAt(i)->getRangeAmplitude(a, b);
            nMin = std::min(nMin, a);
            nMax = std::max(nMax, b);
        }
    });
}

void CRtdSonarImageBuffer::getRangeNumCells(unsigned short &nMin, unsigned short &nMax)
{
    // An empty ring returns 65535 and 0. A line stored without cells takes part and brings the
    // minimum down to 0.
    nMin = 0xFFFF;
    nMax = 0;
    guardedLockedVoid(RTD_SITE, [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            nMin = std::min<unsigned short>(nMin, getAt(i)->m_nNumCells);
            nMax = std::max<unsigned short>(nMax, getAt(i)->m_nNumCells);
        }
    });
}

void CRtdSonarImageBuffer::dumpBuffer()
{
    dumpRing("\n Buf Size:      % 9u", "\n Buf Cap:       % 9u", [&] {
        char a = 0, b = 0;
        unsigned short c = 0, d = 0;
        getRangeAmplitude(a, b);
        getRangeNumCells(c, d);
        writeLine("\n Min Amplitude: % 9d", int(static_cast<signed char>(a)));
        writeLine("\n Max Amplitude: % 9d", int(static_cast<signed char>(b)));
        writeLine("\n Min Num Cells: % 9u", unsigned(c));
        writeLine("\n Max Num Cells: % 9u", unsigned(d));
        m_poLogger->log("\n");
        writeLine("\n Record Count:  % 9u", m_nStoreCount);
    });
}

void CRtdSonarImageBuffer::dumpRecord(unsigned nIndex)
{
    dumpRecordWith(nIndex, [&](CRtdSonarImageRecord &r) {
        char a = 0, b = 0;
        r.getRangeAmplitude(a, b);
        writeLine("\n Model Num:     % 9u", unsigned(r.m_nModel));
        writeLine("\n Date:          % 9u", r.m_nDate);
        writeLine("\n Time:          % 9u", r.m_nTime);
        writeLine("\n Seq Counter:   % 9u", unsigned(r.m_nSeqCounter));
        writeLine("\n Serial Num:    % 9u", unsigned(r.m_nSerial));
        writeLine("\n Window Id:     % 9u", unsigned(r.m_nWindowId));
        writeLine("\n Num Cells:     % 9u", unsigned(r.m_nNumCells));
        writeLine("\n Min Amplitude: % 9d", int(static_cast<signed char>(a)));
        writeLine("\n Max Amplitude: % 9d", int(static_cast<signed char>(b)));
    });
}
