/*
 * Holds the amplitude cells of one line in a buffer sized once by the constructor, with a
 * high-water mark of what was written. Every write marks the cached amplitude range stale, and the
 * next range query works it out again over the first m_nNumCells cells, a count that the writers
 * here never set.
 */
#include "RealTimeDisplay/RtdSonarImageRecord.h"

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
    // Runs before m_nWritten is zeroed, as that count bounds the refill: after a write of 400
    // cells only cells 0 to 399 go back to 127.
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
        // The low end starts at -1 and zero cells are left out of it: cells -30, 0 and 5 give -30
        // and 5, while cells 0 and 5 give -1 and 5.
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
