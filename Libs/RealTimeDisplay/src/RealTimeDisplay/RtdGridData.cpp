/*
 * Stores coloured cells in a ring of rows and rebuilds, refills or recolours them. A cell whose
 * value is kEmptyValue holds no measurement: fill() writes such cells, and updateColors() leaves
 * them out of the range and paints them in the empty colour.
 */
#include "RealTimeDisplay/RtdGridData.h"

#include "Graphics/GfxSbColorMap.h"

#include <algorithm>

namespace {
// Takes red, green and blue from the top three bytes and ignores the lowest: 0xFF gives 1.0, 0x7F
// about 0.498.
void unpack(uint32_t nPacked, float &r, float &g, float &b)
{
    r = static_cast<float>((nPacked >> 24) & 0xFFu) / 255.0f;
    g = static_cast<float>((nPacked >> 16) & 0xFFu) / 255.0f;
    b = static_cast<float>((nPacked >> 8) & 0xFFu) / 255.0f;
}
} // namespace

CRtdGridData::CRtdGridData(uint32_t nRows, uint32_t nCols) : m_nCols(nCols), m_nRows(nRows)
{
    m_oRows.build(nRows, nCols, SGridCell());
    fill(0);
}

void CRtdGridData::fill(uint32_t nPacked)
{
    float r, g, b;
    unpack(nPacked, r, g, b);
    const SGridCell oCell{r * m_fBrightness, g * m_fBrightness, b * m_fBrightness, kEmptyValue};
    m_oRows.forEachCell([&](SGridCell &c) { c = oCell; });
}

void CRtdGridData::resize(uint32_t nRows, uint32_t nCols, uint32_t nPacked)
{
    if (nRows == 0 || nCols == 0)
        return;
    // An unchanged size skips the rebuild, but the fill below still wipes the contents.
    if (nRows != m_nRows || nCols != m_nCols || !m_oRows.isBuilt()) {
        m_oRows.build(nRows, nCols, SGridCell());
        m_nRows = nRows;
        m_nCols = nCols;
    }
    fill(nPacked);
}

void CRtdGridData::resizeKeepingRows(uint32_t nRows, uint32_t nCols, uint32_t nPacked)
{
    if (nRows == 0 || nCols == 0)
        return;
    if (!m_oRows.isBuilt()) {
        resize(nRows, nCols, nPacked);
        return;
    }
    if (nRows == m_nRows && nCols == m_nCols)
        return;
    CRtdRowRing<SGridCell> oOld;
    // Moves the old rows aside so they can be read after m_oRows is rebuilt.
    std::swap(oOld, m_oRows);
    const uint32_t nOldRows = oOld.getRows();
    const uint32_t nOldCols = oOld.getCols();
    m_oRows.build(nRows, nCols, SGridCell());
    m_nRows = nRows;
    m_nCols = nCols;
    fill(nPacked);
    const uint32_t nKept = std::min(nRows, nOldRows);
    std::vector<SGridCell> aoRow(nCols);
    // Keeps the rows with the highest indices, in order: shrinking from 100 to 60 rows starts at
    // row 40.
    for (uint32_t r = nOldRows - nKept; r < nOldRows; ++r) {
        const SGridCell *pOld = oOld.row(r);
        // Samples the old column under the centre of each new one. From 4 columns to 2 it takes 1
        // and 3; from 2 to 4 it takes 0, 0, 1, 1. The index stays below nOldCols, and the 64-bit
        // product avoids overflow.
        for (uint32_t c = 0; c < nCols; ++c)
            aoRow[c] = pOld[(2 * uint64_t(c) + 1) * nOldCols / (2 * uint64_t(nCols))];
        m_oRows.addRow(aoRow.data(), nCols);
    }
}

void CRtdGridData::addRow(const SGridCell *pCells, uint32_t n)
{
    if (pCells)
        m_oRows.addRow(pCells, n);
}

CRtdGridData::SGridCell *CRtdGridData::getCell(uint32_t nRow, uint32_t nCol)
{
    SGridCell *pRow = m_oRows.row(nRow);
    return pRow && nCol < m_oRows.getCols() ? pRow + nCol : nullptr;
}

void CRtdCCDData::updateColors(CGfxSbColorMap &oMap)
{
    float fMin = 15000.0f;
    float fMax = -15000.0f;
    bool bAny = false;
    m_oRows.forEachCell([&](SGridCell &c) {
        if (c.value == kEmptyValue)
            return;
        fMin = std::min(fMin, c.value);
        fMax = std::max(fMax, c.value);
        bAny = true;
    });
    // Without a measurement there is no range to set, so the map and all cell colours stay as they
    // were.
    if (!bAny)
        return;
    // Cuts 5% off each end: values from 0 to 100 give the range 5 to 95.
    const float fMargin = (fMax - fMin) * 0.05f;
    oMap.setRange(fMin + fMargin, fMax - fMargin);
    float er, eg, eb;
    unpack(m_nEmptyColor, er, eg, eb);
    // Needs a second pass, because a colour depends on the range found over the whole grid.
    m_oRows.forEachCell([&](SGridCell &c) {
        if (c.value == kEmptyValue) {
            c.r = er;
            c.g = eg;
            c.b = eb;
        } else {
            oMap.getColor(c.value, c.r, c.g, c.b, false);
        }
    });
}

CRtdSonarImageData::CRtdSonarImageData(uint32_t nRows, uint32_t nCols)
    : CRtdGridData(nRows, nCols), m_aoMarks(kNumMarks), m_nLastMark(kNumMarks - 1)
{}

CSIDTimeMark &CRtdSonarImageData::nextMark()
{
    // Goes round the slots, so the caller gets an old mark to overwrite once all are used.
    m_nLastMark = (m_nLastMark + 1) % m_nMarkCapacity;
    return m_aoMarks[m_nLastMark];
}

void CRtdSonarImageData::invert()
{
    // Brightness is the full level of a channel, as fill() scales by it. At 0.8, a channel of 0.2
    // becomes 0.6, and a second call brings it back; values are untouched.
    const float f = m_fBrightness;
    m_oRows.forEachCell([&](SGridCell &c) {
        c.r = f - c.r;
        c.g = f - c.g;
        c.b = f - c.b;
    });
}
