#pragma once

#include "RealTimeDisplay/RtdRowRing.h"

#include <cstdint>
#include <new>
#include <vector>

// A grid image's ring of rows with the rows added since the last clear, oldest first.
template <typename TCell>
class CRtdAddedRows
{
public:
    // Rebuilds the ring with nRows rows of nCols default cells, forgets the added rows and
    // sets bAllocated; true with nothing done for an empty size; false, with nothing held
    // and bAllocated untouched, when the memory could not be had.
    bool allocate(uint32_t nRows, uint32_t nCols, uint8_t &bAllocated)
    {
        if (nRows == 0 || nCols == 0)
            return true;
        try {
            m_oRing.build(nRows, nCols, TCell());
            m_apAdded.clear();
            m_apAdded.reserve(nRows);
        } catch (const std::bad_alloc &) {
            release();
            return false;
        }
        bAllocated = 1;
        return true;
    }
    void release()
    {
        m_oRing.release();
        m_apAdded.clear();
        m_apAdded.shrink_to_fit();
    }
    void forgetAdded() { m_apAdded.clear(); }
    // Adds a row to the ring and to the added rows; null without rows.
    TCell *add(const TCell *pCells, uint32_t n)
    {
        TCell *pRow = m_oRing.addRow(pCells, n);
        if (pRow)
            m_apAdded.push_back(pRow);
        return pRow;
    }
    // Over the added rows; null out of range.
    TCell *cell(uint32_t nRow, uint32_t nCol) const
    {
        if (nRow >= m_apAdded.size() || nCol >= m_oRing.getCols())
            return nullptr;
        return m_apAdded[nRow] + nCol;
    }
    CRtdRowRing<TCell> &ring() { return m_oRing; }
    const CRtdRowRing<TCell> &ring() const { return m_oRing; }

private:
    CRtdRowRing<TCell> m_oRing;
    std::vector<TCell *> m_apAdded;
};
