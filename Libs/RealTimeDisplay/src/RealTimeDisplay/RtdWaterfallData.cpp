/*
 * Keeps the waterfall as two row-major arrays of equal length: the cells with their positions, and
 * an index holding a cell's own number where it is valid and -1 where it is not. A layout spreads
 * the cells evenly around the origin; each pushed ping then moves the measured values one row
 * towards row 0 and fills the last row. There is no locking here, so callers must keep readers and
 * writers apart.
 */
#include "RealTimeDisplay/RtdWaterfallData.h"

#include <cstddef>

CRtdWaterfallData::CRtdWaterfallData(uint32_t nRows, uint32_t nBeams)
    : m_nBeams(nBeams), m_nRows(nRows)
{
    setSize(nRows, nBeams);
}

void CRtdWaterfallData::setSize(uint32_t nRows, uint32_t nBeams)
{
    const size_t nOld = m_aoCells.size();
    m_nRows = nRows;
    m_nBeams = nBeams;
    const size_t nCells = size_t(nRows) * nBeams;
    // Only a new cell count reallocates, which leaves pointers taken from the arrays stale. The
    // same count in another shape, such as 100 x 1200 after 50 x 2400, reuses them, and reset
    // rewrites the cells.
    if (nCells != nOld) {
        m_aoCells.assign(nCells, SWaterfallCell());
        m_anIndex.assign(nCells, -1);
    }
    reset();
}

// A grid of one row or one beam has no step between its lines: it lies on the start.
void CRtdWaterfallData::reset()
{
    const double dStartX = -(m_dHalfWidth * m_dAcrossScale);
    const double dStartY = -(m_dHalfWidth * m_dAlongScale);
    const auto nStepX
        = m_nBeams > 1 ? static_cast<int32_t>(2.0 * m_dHalfWidth / (m_nBeams - 1) * m_dAcrossScale)
                       : 0;
    // The step is cut to a whole number, so the last row can fall short of the far edge: 50 rows
    // give 571 rather than 571.43 and end at 13979, not 14000.
    const auto nStepY
        = m_nRows > 1 ? static_cast<int32_t>(2.0 * m_dHalfWidth / (m_nRows - 1) * m_dAlongScale)
                      : 0;
    auto y = static_cast<int32_t>(dStartY);
    for (uint32_t i = 0; i < m_nRows; ++i, y += nStepY) {
        auto x = static_cast<int32_t>(dStartX);
        for (uint32_t j = 0; j < m_nBeams; ++j, x += nStepX) {
            SWaterfallCell &c = cell(i, j);
            c.nBeam = static_cast<uint16_t>(j);
            c.nRow = static_cast<uint16_t>(i);
            c.nValid = 1;
            c.oGrid = c.oMeasured = c.oGrid2 = SPoint{x, y, 0};
            m_anIndex[i * m_nBeams + j] = -1;
        }
    }
}

void CRtdWaterfallData::push(const uint8_t *pValid, const int32_t *pDepth, const int32_t *pAcross)
{
    if (m_nRows == 0 || m_nBeams == 0)
        return;
    // Rows are copied from the front upwards, so each one is read before it is overwritten.
    for (uint32_t i = 1; i < m_nRows; ++i) {
        for (uint32_t j = 0; j < m_nBeams; ++j) {
            const SWaterfallCell &from = cell(i, j);
            SWaterfallCell &to = cell(i - 1, j);
            // Only x and z travel; y belongs to the row and stays.
            to.oMeasured.z = from.oMeasured.z;
            to.oMeasured.x = from.oMeasured.x;
            // An index names its own cell, so moving up a row subtracts the beam count: with 2400
            // beams, 2405 becomes 5.
            const int32_t n = m_anIndex[i * m_nBeams + j];
            m_anIndex[(i - 1) * m_nBeams + j] = n == -1 ? -1 : n - static_cast<int32_t>(m_nBeams);
        }
    }
    const uint32_t nLast = m_nRows - 1;
    for (uint32_t j = 0; j < m_nBeams; ++j) {
        SWaterfallCell &c = cell(nLast, j);
        c.oMeasured.z = pDepth[j];
        if (pAcross)
            c.oMeasured.x = pAcross[j];
        const uint32_t nOwn = nLast * m_nBeams + j;
        m_anIndex[nOwn] = pValid[j] == 1 ? static_cast<int32_t>(nOwn) : -1;
    }
}

void CRtdWaterfallData::pushRow(const uint8_t *pValid, const int32_t *pDepth,
                                const int32_t *pAcross)
{
    push(pValid, pDepth, pAcross);
}

void CRtdWaterfallData::pushRowDepthOnly(const uint8_t *pValid, const int32_t *pDepth)
{
    push(pValid, pDepth, nullptr);
}
