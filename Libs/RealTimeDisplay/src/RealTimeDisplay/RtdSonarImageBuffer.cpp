#include "RealTimeDisplay/RtdSonarImageBuffer.h"

#include "QtAppFramework/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"

#include <algorithm>
#include <cstring>

CRtdSonarImageRecord::CRtdSonarImageRecord(uint16_t nCapacity)
    : m_nCapacity(nCapacity), m_anCells(nCapacity, kEmptyCell)
{
}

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

CRtdSonarImageBuffer::CRtdSonarImageBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                                           int nDebugFlags)
    : CRtdBuffer(szName, poLogger, nDebugFlags), CRtdRingBuffer<CRtdSonarImageRecord>(nCapacity)
{
}

CRtdSonarImageBuffer::~CRtdSonarImageBuffer() { deleteRecordsInOrder(); }

bool CRtdSonarImageBuffer::isLegacyDgm(char cType, const void *pData, unsigned nLen)
{
    const CRtdByteReader oDgm(pData, nLen);
    return nLen > 16 && pData && oDgm.u8(0) == 0x02 && oDgm.u8(1) == static_cast<uint8_t>(cType);
}

void CRtdSonarImageBuffer::clear()
{
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        CRtdBuffer::clear();
        deleteRecords();
    });
}

bool CRtdSonarImageBuffer::isDirty(unsigned nLast)
{
    return guarded(RTD_SITE, false, [&] {
        CRtdBufferLock oLock(*this);
        return nLast != m_nStoreCount;
    });
}

bool CRtdSonarImageBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = lenOf(nLen);
    // The cells follow a fixed block; a line that ends inside it carries no image.
    if (!isLegacyDgm(0x7F, pData, nSize) || nSize < kFixedSize) {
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
        CRtdSonarImageRecord *r = isFull() ? getOldest() : new CRtdSonarImageRecord(CRtdSonarImageRecord::kDefaultCells);
        r->reset();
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
            r->setCells(reinterpret_cast<const int8_t *>(oDgm.data() + kFixedSize), static_cast<uint16_t>(k));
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
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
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
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        for (uint32_t i = 0; i < getCount(); ++i) {
            nMin = std::min<unsigned short>(nMin, getAt(i)->m_nNumCells);
            nMax = std::max<unsigned short>(nMax, getAt(i)->m_nNumCells);
        }
    });
}

void CRtdSonarImageBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_RECORD)
        dumpRecord(getCount() - 1);
    if (m_nDebugFlags & RTD_DBG_DUMP_BUFFER)
        dumpBuffer();
}

void CRtdSonarImageBuffer::dumpBuffer()
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        char a = 0, b = 0;
        unsigned short c = 0, d = 0;
        getRangeAmplitude(a, b);
        getRangeNumCells(c, d);
        dumpTitle("\n*RTD: %-12.12s: Buffer", 0, false);
        writeLine("\n Buf Size:      % 9u", getCount());
        writeLine("\n Buf Cap:       % 9u", getCapacity());
        writeLine("\n Min Amplitude: % 9d", int(static_cast<signed char>(a)));
        writeLine("\n Max Amplitude: % 9d", int(static_cast<signed char>(b)));
        writeLine("\n Min Num Cells: % 9u", unsigned(c));
        writeLine("\n Max Num Cells: % 9u", unsigned(d));
        m_poLogger->log("\n");
        writeLine("\n Record Count:  % 9u", m_nStoreCount);
        m_poLogger->log("\n");
    });
}

void CRtdSonarImageBuffer::dumpRecord(unsigned nIndex)
{
    if (!m_poLogger)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        CRtdSonarImageRecord *r = getAt(nIndex);
        if (!r)
            return;
        char a = 0, b = 0;
        r->getRangeAmplitude(a, b);
        dumpTitle("\n*RTD: %-12.12s: Record: %u", nIndex, true);
        writeLine("\n Model Num:     % 9u", unsigned(r->m_nModel));
        writeLine("\n Date:          % 9u", r->m_nDate);
        writeLine("\n Time:          % 9u", r->m_nTime);
        writeLine("\n Seq Counter:   % 9u", unsigned(r->m_nSeqCounter));
        writeLine("\n Serial Num:    % 9u", unsigned(r->m_nSerial));
        writeLine("\n Window Id:     % 9u", unsigned(r->m_nWindowId));
        writeLine("\n Num Cells:     % 9u", unsigned(r->m_nNumCells));
        writeLine("\n Min Amplitude: % 9d", int(static_cast<signed char>(a)));
        writeLine("\n Max Amplitude: % 9d", int(static_cast<signed char>(b)));
        m_poLogger->log("\n");
    });
}
