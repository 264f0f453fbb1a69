#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// An image kept as a full ring of rows: adding a row overwrites the oldest row's cells and
// makes it the newest. Row 0 is the oldest, row getRows() - 1 the newest.
template <typename TCell>
class CRtdRowRing
{
public:
    // Rebuilds the ring with nRows rows of nCols cells, each a copy of oCell.
    void build(uint32_t nRows, uint32_t nCols, const TCell &oCell)
    {
        m_aaRows.assign(nRows, std::vector<TCell>(nCols, oCell));
        m_nOldest = 0;
        m_nCols = nCols;
    }
    void release()
    {
        m_aaRows.clear();
        m_aaRows.shrink_to_fit();
        m_nOldest = 0;
        m_nCols = 0;
    }
    bool isBuilt() const { return !m_aaRows.empty(); }
    uint32_t getRows() const { return static_cast<uint32_t>(m_aaRows.size()); }
    uint32_t getCols() const { return m_nCols; }

    // Copies min(columns, n) cells into the oldest row and makes it the newest; the cells
    // past n keep their old contents. Returns the new newest row (null without rows).
    TCell *addRow(const TCell *pCells, uint32_t n)
    {
        if (m_aaRows.empty())
            return nullptr;
        std::vector<TCell> &oRow = m_aaRows[m_nOldest];
        std::copy(pCells, pCells + std::min(n, m_nCols), oRow.begin());
        m_nOldest = (m_nOldest + 1) % getRows();
        return oRow.data();
    }

    TCell *row(uint32_t r)
    {
        return r < getRows() ? m_aaRows[(m_nOldest + r) % getRows()].data() : nullptr;
    }
    const TCell *row(uint32_t r) const
    {
        return r < getRows() ? m_aaRows[(m_nOldest + r) % getRows()].data() : nullptr;
    }

    template <typename F>
    void forEachCell(F &&f)
    {
        for (std::vector<TCell> &oRow : m_aaRows)
            for (TCell &c : oRow)
                f(c);
    }

private:
    std::vector<std::vector<TCell>> m_aaRows;
    uint32_t m_nOldest = 0;
    uint32_t m_nCols = 0;
};
