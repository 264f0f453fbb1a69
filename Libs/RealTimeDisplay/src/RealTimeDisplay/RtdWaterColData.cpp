/*
 * Keeps one head's cells in a row store that exists only after allocate, beside detection and
 * sample-count arrays that have their capacity from construction. A ping is written as clear, then
 * the per-beam setters and one addRow per sample, and getCell reads the cells back. The setters
 * ignore an index beyond an array's capacity, so resize has to come before them when a ping has
 * more beams than the image has columns.
 */
#include "RealTimeDisplay/RtdWaterColData.h"

#include <algorithm>

CRtdWaterColData::CRtdWaterColData(uint32_t nRows, uint32_t nCols) : m_nRows(nRows), m_nCols(nCols)
{}

bool CRtdWaterColData::allocate()
{
    if (m_oRows.allocate(m_nRows, m_nCols, m_bAllocated))
        return true;
    // After a failure free leaves m_bAllocated at 0, so addRow drops rows instead of writing to a
    // store that is not there.
    free();
    return false;
}

void CRtdWaterColData::hideDetections()
{
    // Runs over the capacity, not the count, because setDetectionDepth and setDetectionVisible
    // write entries without raising the count.
    for (unsigned i = 0; i < m_oDetections.getCapacity(); ++i)
        m_oDetections[i].z = kHidden;
    for (unsigned i = 0; i < m_oExtraDetections.getCapacity(); ++i)
        m_oExtraDetections[i].z = kHidden;
}

void CRtdWaterColData::free()
{
    m_oRows.release();
    hideDetections();
    m_oDetections.setCount(0);
    m_oExtraDetections.setCount(0);
    m_nRowsAdded = 0;
    m_nMaxCells = 0;
    m_bAllocated = 0;
    m_bCleared = 1;
}

void CRtdWaterColData::resize(uint32_t nRows, uint32_t nCols, bool bAllocate, bool bByRows)
{
    if (nRows == 0 || nCols == 0 || !bAllocate)
        return;
    // An unchanged size keeps the existing store with its old cells; the caller clears them. The
    // arrays below are emptied in either case.
    if (nRows != m_nRows || nCols != m_nCols || !m_bAllocated) {
        m_nRows = nRows;
        m_nCols = nCols;
        allocate();
    }
    m_oDetections.setCount(0);
    m_oDetections.reserve(bByRows ? nRows : nCols);
    m_oSampleCounts.setCount(0);
    m_oSampleCounts.reserve(nCols);
    m_oExtraDetections.setCount(0);
    m_oExtraDetections.reserve(kMaxExtra);
}

void CRtdWaterColData::clear(bool bFill, uint32_t nPacked)
{
    m_fMinDepth = 0.0f;
    m_fMaxDepth = 100.0f;
    m_fMinAcross = -100.0f;
    m_fMaxAcross = 100.0f;
    hideDetections();
    m_oDetections.setCount(0);
    m_oExtraDetections.setCount(0);
    for (unsigned i = 0; i < m_oSampleCounts.getCapacity(); ++i)
        m_oSampleCounts[i] = 0;
    m_oSampleCounts.setCount(0);
    // nPacked holds red in its highest byte, then green and blue: 0x10203000 fills with 16, 32,
    // 48. The lowest byte is ignored and the cells are opaque, placed at their column and row
    // index, not in metres.
    if (bFill && m_bAllocated) {
        const auto r = static_cast<uint8_t>((nPacked >> 24) & 0xFFu);
        const auto g = static_cast<uint8_t>((nPacked >> 16) & 0xFFu);
        const auto b = static_cast<uint8_t>((nPacked >> 8) & 0xFFu);
        for (uint32_t nRow = 0; nRow < m_oRows.ring().getRows(); ++nRow) {
            SGridCell *pRow = m_oRows.ring().row(nRow);
            for (uint32_t nCol = 0; nCol < m_oRows.ring().getCols(); ++nCol)
                pRow[nCol]
                    = SGridCell{r, g, b, 255, static_cast<float>(nCol), static_cast<float>(nRow)};
        }
    }
    m_oRows.forgetAdded();
    m_nRowsAdded = 0;
    m_nMaxCells = 0;
    m_bCleared = 1;
}

void CRtdWaterColData::setDetectionAcross(uint32_t nBeam, float x)
{
    if (nBeam < m_oDetections.getCapacity()) {
        m_oDetections[nBeam].x = x;
        // Only the across position raises the count: beam 5 set first gives a count of 6.
        m_oDetections.setCount(std::max(m_oDetections.getCount(), nBeam + 1));
    }
}

void CRtdWaterColData::setDetectionDepth(uint32_t nBeam, float y)
{
    if (nBeam < m_oDetections.getCapacity())
        m_oDetections[nBeam].y = y;
}

void CRtdWaterColData::setDetectionVisible(uint32_t nBeam, bool bVisible)
{
    if (nBeam < m_oDetections.getCapacity())
        m_oDetections[nBeam].z = bVisible ? kShown : kHidden;
}

void CRtdWaterColData::setExtraDetection(uint32_t nIndex, float x, float y)
{
    if (nIndex >= m_oExtraDetections.getCapacity())
        return;
    m_oExtraDetections[nIndex].x = x;
    m_oExtraDetections[nIndex].y = y;
    m_oExtraDetections[nIndex].z = kShown;
    m_oExtraDetections.setCount(std::max(m_oExtraDetections.getCount(), nIndex + 1));
}

void CRtdWaterColData::setSampleCount(uint32_t nBeam, uint16_t n)
{
    if (nBeam < m_oSampleCounts.getCapacity())
        m_oSampleCounts[nBeam] = n;
}

uint16_t CRtdWaterColData::getSampleCount(uint32_t nBeam) const
{
    // The 0 for an unknown beam makes the node's beam band stop after its first row.
    return nBeam < m_oSampleCounts.getCapacity() ? m_oSampleCounts.at(nBeam) : 0;
}

void CRtdWaterColData::addRow(const SGridCell *pCells, uint32_t n)
{
    // Rows past m_nRows are dropped, so a ping that is too long keeps its first samples.
    if (!m_bAllocated || n == 0 || !pCells || m_nRowsAdded >= m_nRows)
        return;
    if (!m_oRows.add(pCells, n))
        return;
    ++m_nRowsAdded;
    m_nMaxCells = std::max(m_nMaxCells, std::min(n, m_oRows.ring().getCols()));
    m_bCleared = 0;
}

const CRtdWaterColData::SGridCell *CRtdWaterColData::getCell(uint32_t nRow, uint32_t nCol) const
{
    return m_oRows.cell(nRow, nCol);
}
