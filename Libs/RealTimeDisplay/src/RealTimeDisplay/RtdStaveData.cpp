/*
 * Stores a head's image as rows of coloured cells, with a label point per row and the header
 * values that turn samples into range. Rows must be allocated before addRow takes any; clear then
 * starts a new image in the same memory by forgetting the added rows, while free gives the memory
 * back.
 */
#include "RealTimeDisplay/RtdStaveData.h"

#include <algorithm>

CRtdStaveData::CRtdStaveData(uint32_t nRows, uint32_t nCols)
    : m_oRowLabels(nRows), m_nCols(nCols), m_nRows(nRows)
{}

bool CRtdStaveData::allocate()
{
    if (m_oRows.allocate(m_nRows, m_nCols, m_bAllocated))
        return true;
    // A failed allocation leaves the image empty and marked unallocated, so addRow ignores rows
    // until a later allocate succeeds.
    free();
    return false;
}

void CRtdStaveData::free()
{
    m_oRows.release();
    m_bAllocated = 0;
    m_nRowsAdded = 0;
    m_bCleared = 1;
}

void CRtdStaveData::resetHeader()
{
    m_fSampleRate = 1000000.0f;
    m_fSoundSpeed = 15000.0f;
    m_nStartSample = m_nNumSamples = m_nOne = m_nNumStaves = 0;
    m_fStartRange = m_fEndRange = 0.0f;
}

void CRtdStaveData::clear(bool bFill, uint32_t nPacked)
{
    resetHeader();
    if (bFill && m_bAllocated) {
        // Red is the top byte, then green and blue; the lowest byte is not used. 0xFF800000 gives
        // 1.0, about 0.5 and 0. Only the colours are overwritten, not the samples, staves or raw
        // values.
        const float r = static_cast<float>((nPacked >> 24) & 0xFFu) / 255.0f;
        const float g = static_cast<float>((nPacked >> 16) & 0xFFu) / 255.0f;
        const float b = static_cast<float>((nPacked >> 8) & 0xFFu) / 255.0f;
        m_oRows.ring().forEachCell([&](SGridCell &c) {
            c.r = r;
            c.g = g;
            c.b = b;
        });
    }
    m_oRows.forgetAdded();
    m_nRowsAdded = 0;
    m_nMaxCells = 0;
    m_bCleared = 1;
    m_oRowLabels.setCount(0);
}

void CRtdStaveData::addRow(const SGridCell *pCells, uint32_t n)
{
    // Rows past m_nRows are dropped, so the first rows of an image are the ones kept.
    if (!m_bAllocated || n == 0 || !pCells || m_nRowsAdded >= m_nRows)
        return;
    if (!m_oRows.add(pCells, n))
        return;
    ++m_nRowsAdded;
    m_nMaxCells = std::max(m_nMaxCells, std::min(n, m_nCols));
    m_bCleared = 0;
}

void CRtdStaveData::setRowLabel(uint32_t nRow, float fValue)
{
    // The value is x and the row is y: row 3 with value 250 is stored as (250, 3).
    m_oRowLabels[nRow] = SGfxSbPoint2f{fValue, static_cast<float>(nRow)};
}

CRtdStaveData::SGridCell *CRtdStaveData::getCell(uint32_t nRow, uint32_t nCol)
{
    return m_oRows.cell(nRow, nCol);
}

void CRtdStaveData::setSize(uint32_t nRows, uint32_t nCols, bool bAllocate)
{
    const bool bChanged = nRows != m_nRows || nCols != m_nCols;
    m_nRows = nRows;
    m_nCols = nCols;
    // An unchanged size keeps the rows already allocated; the labels are emptied either way.
    if (bAllocate && (bChanged || !m_bAllocated))
        allocate();
    m_oRowLabels.setCount(0);
    m_oRowLabels.reserve(nRows);
}
