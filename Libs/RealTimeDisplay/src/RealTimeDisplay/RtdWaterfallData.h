#pragma once

#include <cstdint>
#include <vector>

// The 3-D waterfall of the last pings: rows * beams cells, row rows - 1 the newest ping.
class CRtdWaterfallData
{
public:
    struct SPoint {
        int32_t x = 0, y = 0, z = 0;
    };
    struct SWaterfallCell {
        uint16_t nBeam = 0;
        uint16_t nRow = 0;
        int32_t nValid = 1;
        int32_t nSpare1 = 0;
        int32_t nSpare2 = 0;
        SPoint oGrid;
        SPoint oMeasured; // across * 100, y, depth * 100
        SPoint oGrid2;
    };

    CRtdWaterfallData(uint32_t nRows, uint32_t nBeams);
    virtual ~CRtdWaterfallData() = default;

    // Lays the grid out again and marks every cell invalid.
    void reset();
    void setSize(uint32_t nRows, uint32_t nBeams);
    // Scrolls one row towards the front and writes the newest row from the arrays, which
    // hold at least the beam count of entries.
    void pushRow(const uint8_t *pValid, const int32_t *pDepth, const int32_t *pAcross);
    void pushRowDepthOnly(const uint8_t *pValid, const int32_t *pDepth);

    SWaterfallCell &cell(uint32_t nRow, uint32_t nBeam)
    {
        return m_aoCells[nRow * m_nBeams + nBeam];
    }
    int32_t index(uint32_t nRow, uint32_t nBeam) const
    {
        return m_anIndex[nRow * m_nBeams + nBeam];
    }

    std::vector<SWaterfallCell> m_aoCells;
    std::vector<int32_t> m_anIndex;
    uint32_t m_nBeams;
    uint32_t m_nRows;
    double m_dAcrossScale = 1.25;
    double m_dAlongScale = 1.4;
    double m_dHalfWidth = 10000.0;

private:
    void push(const uint8_t *pValid, const int32_t *pDepth, const int32_t *pAcross);
};
