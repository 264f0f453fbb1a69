#include "RealTimeDisplay/RtdSonarImageBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"

#include <algorithm>
#include <cstring>

CRtdSonarImageRecord::CRtdSonarImageRecord(uint16_t nCapacity)
    : m_nCapacity(nCapacity), m_anCells(nCapacity, kEmptyCell)
{}

void CRtdSonarImageRecord::reset()
{
    m_nModel = 0;
    m_nDate = m_nTime = 0;
    m_nSeqCounter = m_nSerial = m_nWindowId = m_nNumCells = 0;
    std::fill_n(m_anCells.begin(), std::min<size_t>(m_nWritten, m_anCells.size()), kEmptyCell);
    m_nWritten = 0;
    m_nMinAmpl = 127;
    m_nMaxAmpl = 0;
    m_bRangeStale = 0;
    m_nConsumerBits = 0;
}

void CRtdSonarImageRecord::setCell(uint16_t i, int8_t v)
{
    if (i < m_nCapacity) {
        m_anCells[i] = v;
        m_nWritten = std::max<uint16_t>(m_nWritten, uint16_t(i + 1));
        m_bRangeStale = 1;
    }
}

void CRtdSonarImageRecord::setCells(const int8_t *pCells, uint16_t n)
{
    n = std::min(n, m_nCapacity);
    if (!pCells || n == 0)
        return;
    std::memcpy(m_anCells.data(), pCells, n);
    m_nWritten = std::max(m_nWritten, n);
    m_bRangeStale = 1;
}

int8_t CRtdSonarImageRecord::getCell(uint16_t i) const
{
    return i < m_nCapacity && i < m_nNumCells ? m_anCells[i] : kEmptyCell;
}

void CRtdSonarImageRecord::getRangeAmplitude(char &nMin, char &nMax)
{
    if (m_bRangeStale) {
        int8_t nLow = -1, nHigh = 0;
        for (unsigned i = 0; i < std::min<unsigned>(m_nNumCells, m_nCapacity); ++i) {
            const int8_t v = m_anCells[i];
            nHigh = std::max(nHigh, v);
            if (v != 0 && v < nLow)
                nLow = v;
        }
        m_nMinAmpl = nLow;
        m_nMaxAmpl = nHigh;
        m_bRangeStale = 0;
    }
    nMin = static_cast<char>(m_nMinAmpl);
    nMax = static_cast<char>(m_nMaxAmpl);
}

bool CRtdSonarImageBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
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
        r->m_nWindowId = oDgm.u16(16);
        // Only the cells that arrived are copied.
        const size_t nArrived = nSize - kFixedSize;
        const unsigned k = unsigned(std::min<size_t>({oDgm.u16(18), r->m_nCapacity, nArrived}));
        if (k)
            r->setCells(reinterpret_cast<const int8_t *>(oDgm.data() + kFixedSize),
                        static_cast<uint16_t>(k));
        r->m_nNumCells = static_cast<uint16_t>(k);
        r->m_nConsumerBits = 0;
        add(r);
        ++m_nStoreCount;
    });
    return true;
}

void CRtdSonarImageBuffer::getRangeAmplitude(char &nMin, char &nMax)
{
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
